// KORALDEMIN: the multichannel panoramic CW decoder.
#include "app/start_up.hpp"
#include "ui/app.hpp"

// The lambda hands on the shared screenshot_failed flag itself, so what is set there reaches
// run_main's exit code.
int main(int argc, char** argv) {
  return koral::run_main(argc, argv, [](koral::ShellContext& shell, const koral::StartRequest& r) {
    return koral::create_app(
        shell, koral::AppOptions{.screenshot_path = r.screenshot_path, .data_dir = r.data_folder},
        r.screenshot_failed);
  });
}
