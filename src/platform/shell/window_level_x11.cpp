#include "platform/shell/window_level.hpp"

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace koral {

namespace {

// The window id a property of type WINDOW holds, or 0.
Window window_property(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  Window value = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_WINDOW && format == 32 && count == 1) {
      value = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    }
  }
  if (data != nullptr) XFree(data);
  return value;
}

// A window manager that follows the desktop conventions names a window of its own on the root
// window, and that window names itself; a stale name left by a manager that has gone does not.
bool window_manager_present(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Window child = window_property(display, DefaultRootWindow(display), check);
  if (child == 0) return false;
  return window_property(display, child, check) == child;
}

// The window's own state list with `state` added or removed, for a window not yet shown.
void change_state_property(Display* display, Window window, Atom wm_state, Atom state, bool add) {
  std::vector<Atom> states;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, wm_state, 0, 64, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      if (atoms[i] != state) states.push_back(static_cast<Atom>(atoms[i]));
    }
  }
  if (data != nullptr) XFree(data);
  if (add) states.push_back(state);
  XChangeProperty(display, window, wm_state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states.data()),
                  static_cast<int>(states.size()));
}

}  // namespace

void set_keep_below(GLFWwindow* glfw_window, bool below) {
  Display* display = glfwGetX11Display();
  const Window window = glfwGetX11Window(glfw_window);
  if (display == nullptr || window == 0 || !window_manager_present(display)) return;
  const Atom wm_state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom state_below = XInternAtom(display, "_NET_WM_STATE_BELOW", False);

  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return;
  if (attributes.map_state == IsUnmapped) {
    // A window that is not shown yet states its wishes itself; the manager reads them at mapping.
    change_state_property(display, window, wm_state, state_below, below);
  } else {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = wm_state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = below ? 1 : 0;  // _NET_WM_STATE_ADD or _NET_WM_STATE_REMOVE
    event.xclient.data.l[1] = static_cast<long>(state_below);
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1;  // the request comes from an application
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureNotifyMask | SubstructureRedirectMask, &event);
  }
  XFlush(display);
}

void ask_no_focus_when_shown(GLFWwindow* glfw_window) {
  Display* display = glfwGetX11Display();
  const Window window = glfwGetX11Window(glfw_window);
  if (display == nullptr || window == 0) return;
  // The desktop conventions: a user time of 0 says the window is not to be focused at mapping.
  const unsigned long never = 0;
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_USER_TIME", False), XA_CARDINAL,
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(&never), 1);
  XFlush(display);
}

}  // namespace koral
