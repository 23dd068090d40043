// The window shell's stacking level beyond what the windowing library offers: "below the other
// windows" is a request to the desktop's window manager.
#pragma once

struct GLFWwindow;

namespace koral {

// Asks the window manager to keep the window below the others, or to stop doing so. A window
// not yet shown gets the request as its initial state. Where there is no window manager, or
// the desktop has no such state, nothing is done.
void set_keep_below(GLFWwindow* window, bool below);

}  // namespace koral
