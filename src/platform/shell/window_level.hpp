// The window shell's stacking level and first focus beyond what the windowing library offers:
// "below the other windows" and "not focused when shown" are requests to the desktop's window
// manager.
#pragma once

struct GLFWwindow;

namespace koral {

// Asks the window manager to keep the window below the others, or to stop doing so. A window
// not yet shown gets the request as its initial state. Where there is no window manager, or
// the desktop has no such state, nothing is done.
void set_keep_below(GLFWwindow* window, bool below);

// Asks the window manager not to give the window the keyboard focus when it is shown, for a
// window not shown yet; the library's own focus options do not reach a window manager, which
// focuses every new window it may. Where there is no such request, nothing is done.
void ask_no_focus_when_shown(GLFWwindow* window);

}  // namespace koral
