#include "platform/shell/window_level.hpp"

namespace koral {

// Desktops without the X11 window-manager conventions have no such request here.
void set_keep_below(GLFWwindow*, bool) {}
void ask_no_focus_when_shown(GLFWwindow*) {}

}  // namespace koral
