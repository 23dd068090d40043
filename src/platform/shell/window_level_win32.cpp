#include "platform/shell/window_level.hpp"

#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <windows.h>

namespace koral {

// Windows keeps no "below the others" state: the window is put at the bottom of the stack once,
// without taking the focus; later windows open above it as they would anyway.
void set_keep_below(GLFWwindow* window, bool below) {
  if (!below) return;
  SetWindowPos(glfwGetWin32Window(window), HWND_BOTTOM, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The library shows a window that must not take the focus without activating it.
void ask_no_focus_when_shown(GLFWwindow*) {}

}  // namespace koral
