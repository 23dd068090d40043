/*
 * Sends each input to one X window through the test helpers and then waits for the program to take
 * it in. settled() fixes the order: the input goes out first, and when sending it fails the wait
 * is skipped and false comes back. Closing, grabbing and querying go straight to the X helpers,
 * without that wait.
 */
#include "support/program_window.hpp"

namespace koral::test {

std::optional<ProgramWindow> ProgramWindow::find(ProgramRun& run, const std::string& display,
                                                 const std::string& title) {
  if (!run.wait_first_frame()) return std::nullopt;
  const std::optional<XWindowId> id = find_window(display, title);
  if (!id) return std::nullopt;
  return ProgramWindow(run, display, *id);
}

bool ProgramWindow::click(int x, int y, int button) const {
  return settled(test::click(display_, id_, x, y, button));
}

bool ProgramWindow::wheel(int x, int y, int notches) const {
  return settled(test::wheel(display_, id_, x, y, notches));
}

bool ProgramWindow::move_mouse(int x, int y) const {
  return settled(test::move_mouse(display_, id_, x, y));
}

bool ProgramWindow::move_mouse_away() const { return settled(move_pointer_away(display_)); }

bool ProgramWindow::press_keys(const std::vector<std::string>& keys) const {
  for (const std::string& key : keys) {
    // A call for each key puts a settle() between two keys. The first failure leaves the later
    // keys unsent, and an empty list gives true without waiting for a frame.
    if (!settled(test::press_keys(display_, id_, {key}))) return false;
  }
  return true;
}

bool ProgramWindow::press_key_with(const std::string& modifier, const std::string& key) const {
  return settled(test::press_key_with(display_, id_, modifier, key));
}

bool ProgramWindow::key_down(const std::string& key) const {
  return settled(test::key_down(display_, id_, key));
}

bool ProgramWindow::key_up(const std::string& key) const {
  return settled(test::key_up(display_, id_, key));
}

bool ProgramWindow::type_text(const std::string& text) const {
  return settled(test::type_text(display_, id_, text));
}

bool ProgramWindow::close_like_wm() const { return close_window_like_wm(display_, id_); }

std::optional<RgbaImage> ProgramWindow::grab() const { return grab_window(display_, id_); }

std::optional<WindowInfo> ProgramWindow::info() const { return window_info(display_, id_); }

}  // namespace koral::test
