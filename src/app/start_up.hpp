// Start-up: the process entry. It finds the data folder (moving a legacy folder into its place),
// reads the one command-line option, builds the main window's options and hands the main thread
// to the window shell with a factory for the application object.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/window_shell.hpp"

namespace koral {

// The screenshot path: the argument after the first one that is exactly "--screenshot"; nothing
// when there is none or it is the last argument. The program's own path counts as an argument.
std::optional<std::string> screenshot_path_from(const std::vector<std::string>& args);

// When the data folder cannot be read and a folder "VorneLumis" stands beside it, that folder
// is renamed into its place. Nothing else; a failure is ignored.
void move_legacy_folder(const std::filesystem::path& data_folder);

// The main window: title and name KORALDEMIN, 1360 x 820 (at least 960 x 560), the built-in
// icon; in screenshot mode not activated and at the bottom of the window stack.
WindowOptions main_window_options(bool screenshot_mode);

// What the factory is given to build the application object with.
struct StartRequest {
  std::optional<std::filesystem::path> screenshot_path{};
  std::filesystem::path data_folder{};
  // Set by the application when screenshot mode ended without writing its picture.
  std::shared_ptr<bool> screenshot_failed;
};

using AppMaker = std::function<std::unique_ptr<ShellApp>(ShellContext&, const StartRequest&)>;

// The process entry: 0 when the window closed normally, 1 with "Error: " and the shell's
// description on standard error when the shell failed, 1 without a message when screenshot
// mode could not write its picture (it has said why).
int run_main(int argc, char** argv, const AppMaker& make_app);

}  // namespace koral
