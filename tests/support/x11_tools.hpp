// Driving and reading real windows on a test X server: xdotool for input (through the XTEST
// extension, as a user's keyboard and mouse would), a few lines of Xlib for what xdotool cannot
// do (a window manager's close request, the window's pixels and size).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/window_shell.hpp"

namespace koral::test {

using XWindowId = unsigned long;

// Runs xdotool on the display with an argument vector and waits for it; true on exit status 0.
// Its standard output goes to `out` when one is given.
bool xdotool(const std::string& display, const std::vector<std::string>& args,
             std::string* out = nullptr,
             std::chrono::milliseconds limit = std::chrono::seconds(30));

// The shown top-level window whose title is exactly `title`, waiting for it up to `limit`.
std::optional<XWindowId> find_window(const std::string& display, const std::string& title,
                                     std::chrono::milliseconds limit = std::chrono::seconds(30));

// Every shown top-level window whose title is exactly `title`, now, without waiting.
std::vector<XWindowId> shown_windows(const std::string& display, const std::string& title);

// Gives the window the keyboard focus (there is no window manager to do it).
bool focus_window(const std::string& display, XWindowId window);

// A plain window of the test's own on the display, shown with its title until it is dropped:
// another program's window, as a desktop has them.
class PlainWindow {
 public:
  PlainWindow(const std::string& display, const std::string& title);
  ~PlainWindow();
  PlainWindow(const PlainWindow&) = delete;
  PlainWindow& operator=(const PlainWindow&) = delete;

 private:
  void* display_ = nullptr;  // the Xlib connection
};

// The window that has the keyboard focus now; nothing when none has it (or it is the root).
std::optional<XWindowId> focused_window(const std::string& display);

// Keys typed into the window one after the other, 150 ms apart as a typist types them (xdotool
// key names: "Up", "ctrl+Up", "plus", "Prior"...); a slow program may take several in one
// frame. The window gets the focus first.
bool press_keys(const std::string& display, XWindowId window, const std::vector<std::string>& keys);

// `key` pressed and released while `modifier` ("ctrl", "shift") is held down by a key press of
// its own, all within one xdotool run.
bool press_key_with(const std::string& display, XWindowId window, const std::string& modifier,
                    const std::string& key);

// A key pressed and left down (the server's auto-repeat then runs) until key_up releases it.
bool key_down(const std::string& display, XWindowId window, const std::string& key);
bool key_up(const std::string& display, XWindowId window, const std::string& key);

// Text typed as a user types it.
bool type_text(const std::string& display, XWindowId window, const std::string& text);

// The pointer at (x, y) inside the window, in the window's pixels.
bool move_mouse(const std::string& display, XWindowId window, int x, int y);
// The pointer in the screen's bottom-right corner, away from the windows under test.
bool move_pointer_away(const std::string& display);
// Button 1 left, 2 middle, 3 right.
bool click(const std::string& display, XWindowId window, int x, int y, int button = 1);
// Wheel notches at (x, y): positive away from the user (button 4), negative towards (button 5).
bool wheel(const std::string& display, XWindowId window, int x, int y, int notches);

// Sends the WM_DELETE_WINDOW request that a window manager's close button sends; the window
// stays until its program closes it (xdotool's windowclose destroys it instead).
bool close_window_like_wm(const std::string& display, XWindowId window);

struct WindowInfo {
  int width = 0;
  int height = 0;
  std::string title;
  std::string class_name;  // WM_CLASS: the application's name as the desktop knows it
  std::string instance_name;
  bool viewable = false;
};
std::optional<WindowInfo> window_info(const std::string& display, XWindowId window);

// The states a window manager keeps on the window (_NET_WM_STATE), as atom names:
// "_NET_WM_STATE_BELOW", "_NET_WM_STATE_ABOVE"...
std::vector<std::string> window_states(const std::string& display, XWindowId window);

// Waits until a window manager that follows the desktop conventions runs on the display and
// handles what it is asked from now on, the windows mapped included; false when `running` says
// it has ended, or the wait ends first. A manager drops what comes while it is still starting,
// even after it has announced itself; so it is asked again and again for the frame sizes of a
// window of the test's own, and it handles requests once it answers.
bool wait_for_window_manager(const std::string& display, const std::function<bool()>& running);

// The window's pixels as the X server shows them, rows from the top.
std::optional<RgbaImage> grab_window(const std::string& display, XWindowId window);

// The pixel at (x, y) as {r, g, b, a}.
std::array<std::uint8_t, 4> pixel_at(const RgbaImage& image, std::uint32_t x, std::uint32_t y);

}  // namespace koral::test
