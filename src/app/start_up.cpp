/*
 * Prepares what the window shell needs, runs it, and turns its outcome into the exit code. The
 * data folder is settled first, because the application factory receives its path in the request;
 * the screenshot option then shapes both that request and the window.
 */
#include "app/start_up.hpp"

#include <cstdio>
#include <system_error>

#include "app/builtin_image.hpp"
#include "app/data_folder.hpp"
#include "platform/command_line.hpp"
#include "platform/image/png.hpp"
#include "platform/path_text.hpp"

namespace koral {

// The next argument is taken unexamined, even if it starts with dashes. For "prog --screenshot
// a.png --screenshot b.png" the result is a.png.
std::optional<std::string> screenshot_path_from(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--screenshot") continue;
    if (i + 1 < args.size()) return args[i + 1];
    return std::nullopt;
  }
  return std::nullopt;
}

void move_legacy_folder(const std::filesystem::path& data_folder) {
  if (!data_folder.has_parent_path()) return;
  const std::filesystem::path legacy = data_folder.parent_path() / "VorneLumis";
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(data_folder, ec);
  // An error and a plain not_found both go on to the rename; anything already standing at the
  // path, even a file, stops it.
  if (!ec && st.type() != std::filesystem::file_type::not_found) return;
  if (!std::filesystem::is_directory(legacy, ec)) return;
  std::filesystem::rename(legacy, data_folder, ec);  // a failure leaves both as they were
}

WindowOptions main_window_options(bool screenshot_mode) {
  WindowOptions o{.app_name = "KORALDEMIN", .title = "KORALDEMIN"};
  // A picture that fails to decode leaves the icon at its default and does not stop the start.
  if (Result<RgbaImage> icon = decode_png(builtin_png())) o.icon = std::move(icon).value();
  if (screenshot_mode) {
    o.focus_on_show = false;
    o.level = WindowLevel::AlwaysOnBottom;
    o.draw_while_hidden = true;
  }
  return o;
}

int run_main(int argc, char** argv, const AppMaker& make_app) {
  const std::filesystem::path folder = data_folder();
  // Must come before the application is made: a data folder created first would block the rename.
  move_legacy_folder(folder);
  const std::vector<std::string> args = command_line_arguments(argc, argv);
  // The flag is shared, so copies of the request still set the value read after the shell returns.
  StartRequest request{.data_folder = folder, .screenshot_failed = std::make_shared<bool>(false)};
  if (std::optional<std::string> text = screenshot_path_from(args)) {
    request.screenshot_path = utf8_to_path(*text);
  }

  const WindowOptions options = main_window_options(request.screenshot_path.has_value());
  const Status ran = run_shell(options, [&](ShellContext& shell) { return make_app(shell, request); });
  if (!ran) {
    std::fprintf(stderr, "Error: %s\n", ran.error().c_str());
    return 1;
  }
  return *request.screenshot_failed ? 1 : 0;
}

}  // namespace koral
