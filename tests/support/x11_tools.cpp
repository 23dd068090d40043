/*
 * Drives and inspects the windows of an X display. Keys, clicks and searches run as xdotool child
 * processes, while window facts, pixels and messages to a window or its manager go through Xlib.
 * Each Xlib function opens a connection for its own call and closes it on return, so they share no
 * state; PlainWindow keeps its connection, since its window lives no longer than that. The key
 * functions focus the window first, because xdotool then types into whatever has the focus, and
 * send nothing when focusing fails.
 */
#include "support/x11_tools.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <sstream>
#include <string_view>

#include "support/child_process.hpp"
#include "support/eventually.hpp"

namespace koral::test {

namespace {

using namespace std::chrono_literals;

// A unique_ptr does not call its deleter for a null pointer, so a display that failed to open is
// never passed to XCloseDisplay.
struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

DisplayPtr open_display(const std::string& display) {
  return DisplayPtr(XOpenDisplay(display.c_str()));
}

// The shift that brings a colour mask's lowest bit to bit 0, and the mask's width.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  // A mask without a set bit would give the loop below nothing to stop at.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) ++shift;
  const unsigned long value = (pixel & mask) >> shift;
  const unsigned long top = mask >> shift;
  // Stretches a channel of any width to 0..255. For the 5-bit mask 0xF800 the shift is 11 and top
  // is 31, so the pixel 0x8000 has the value 16 and gives 16 * 255 / 31 = 131.
  return static_cast<std::uint8_t>(value * 255 / top);
}

std::string window_id_text(XWindowId window) { return std::to_string(window); }

// One property of a window as the server gives it, freed when dropped.
struct Property {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned char* data = nullptr;

  // A property that is missing or has another type than the wanted one ends up without values, so
  // has_values() answers for both. The length counts units of 32 bits: 1024 reads up to 4096 bytes
  // of text.
  Property(Display* display, XWindowId window, Atom name, Atom wanted, long length) {
    unsigned long after = 0;
    if (XGetWindowProperty(display, window, name, 0, length, False, wanted, &type, &format, &count,
                           &after, &data) != Success) {
      data = nullptr;
    }
    if (data != nullptr && type != wanted) count = 0;
  }
  ~Property() {
    if (data != nullptr) XFree(data);
  }
  // A copy would free the same data a second time.
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;

  bool has_values() const { return data != nullptr && count > 0; }
};

// The title as a regular expression that matches only itself.
std::string exact_pattern(const std::string& text) {
  std::string pattern = "^";
  for (const char c : text) {
    // The title "A.B (1)" becomes "^A\.B \(1\)$". Without the backslashes the dot would match any
    // character and the brackets would form a group.
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

}  // namespace

// The output is handed over even when the result is false, so a caller has to look at the result
// first.
bool xdotool(const std::string& display, const std::vector<std::string>& args, std::string* out,
             std::chrono::milliseconds limit) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  ProgramOutput result = run_program(argv, {"DISPLAY=" + display}, limit);
  if (out != nullptr) *out = std::move(result.out);
  return result.status.exited_with(0);
}

std::optional<XWindowId> find_window(const std::string& display, const std::string& title,
                                     std::chrono::milliseconds limit) {
  std::string out;
  // --sync waits for the window; the time limit ends the wait.
  if (!xdotool(display, {"search", "--sync", "--onlyvisible", "--name", exact_pattern(title)}, &out,
               limit)) {
    return std::nullopt;
  }
  std::istringstream lines(out);
  XWindowId id = 0;
  // When several windows match, the first one listed is taken.
  if (lines >> id) return id;
  return std::nullopt;
}

std::vector<XWindowId> shown_windows(const std::string& display, const std::string& title) {
  std::string out;
  std::vector<XWindowId> ids;
  // xdotool ends with status 1 when nothing matches.
  if (!xdotool(display, {"search", "--onlyvisible", "--name", exact_pattern(title)}, &out)) {
    return ids;
  }
  std::istringstream lines(out);
  for (XWindowId id = 0; lines >> id;) ids.push_back(id);
  return ids;
}

bool focus_window(const std::string& display, XWindowId window) {
  return xdotool(display, {"windowfocus", "--sync", window_id_text(window)});
}

PlainWindow::PlainWindow(const std::string& display, const std::string& title)
    : display_(XOpenDisplay(display.c_str())) {
  auto* d = static_cast<Display*>(display_);
  if (d == nullptr) return;
  const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 320, 200, 0, 0,
                                            WhitePixel(d, DefaultScreen(d)));
  XStoreName(d, window, title.c_str());
  XMapWindow(d, window);
  // Xlib only queues requests, and no later call on this connection would send them while the
  // object lives, so without the flush the window would not appear.
  XFlush(d);
}

// Closing the connection takes its windows with it.
PlainWindow::~PlainWindow() {
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

std::optional<XWindowId> focused_window(const std::string& display_name) {
  DisplayPtr display = open_display(display_name);
  if (!display) return std::nullopt;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display.get(), &focus, &revert);
  // None means that nothing has the focus, and PointerRoot that it follows the pointer. Neither
  // these nor the root window name a program's window, so all three count as no focus.
  if (focus == None || focus == PointerRoot || focus == DefaultRootWindow(display.get())) {
    return std::nullopt;
  }
  return static_cast<XWindowId>(focus);
}

bool press_keys(const std::string& display, XWindowId window,
                const std::vector<std::string>& keys) {
  if (!focus_window(display, window)) return false;
  std::vector<std::string> args{"key", "--delay", "150"};
  args.insert(args.end(), keys.begin(), keys.end());
  return xdotool(display, args);
}

bool press_key_with(const std::string& display, XWindowId window, const std::string& modifier,
                    const std::string& key) {
  if (!focus_window(display, window)) return false;
  // All three steps go into one run: ctrl and s become "keydown ctrl key s keyup ctrl", so that
  // the modifier is not left pressed for later input.
  return xdotool(display, {"keydown", modifier, "key", key, "keyup", modifier});
}

bool key_down(const std::string& display, XWindowId window, const std::string& key) {
  if (!focus_window(display, window)) return false;
  return xdotool(display, {"keydown", key});
}

bool key_up(const std::string& display, XWindowId window, const std::string& key) {
  if (!focus_window(display, window)) return false;
  return xdotool(display, {"keyup", key});
}

bool type_text(const std::string& display, XWindowId window, const std::string& text) {
  if (!focus_window(display, window)) return false;
  return xdotool(display, {"type", "--delay", "60", text});
}

// The pointer is moved within the same xdotool run as what follows it (its --sync would wait
// for ever when the pointer is already there).
std::vector<std::string> move_args(XWindowId window, int x, int y) {
  // With --window the coordinates count from the window's top left corner, not from the screen's.
  return {"mousemove", "--window", window_id_text(window), std::to_string(x), std::to_string(y)};
}

bool move_mouse(const std::string& display, XWindowId window, int x, int y) {
  return xdotool(display, move_args(window, x, y));
}

bool move_pointer_away(const std::string& display_name) {
  DisplayPtr display = open_display(display_name);
  if (!display) return false;
  const int screen = DefaultScreen(display.get());
  // With no source window and the root as destination the move is absolute. On a screen of 1280 by
  // 800 the pointer lands at 1270, 790, near the bottom right corner.
  XWarpPointer(display.get(), None, RootWindow(display.get(), screen), 0, 0, 0, 0,
               DisplayWidth(display.get(), screen) - 10, DisplayHeight(display.get(), screen) - 10);
  // Waits until the server has carried out the move, so that the pointer is there when the caller
  // goes on.
  XSync(display.get(), False);
  return true;
}

bool click(const std::string& display, XWindowId window, int x, int y, int button) {
  auto args = move_args(window, x, y);
  // Chained behind the move, as in "mousemove --window 7 10 20 click 1", so the button is pressed
  // where the pointer has just arrived.
  args.insert(args.end(), {"click", std::to_string(button)});
  return xdotool(display, args);
}

bool wheel(const std::string& display, XWindowId window, int x, int y, int notches) {
  auto args = move_args(window, x, y);
  if (notches != 0) {
    // X has the wheel as buttons, 4 for up and 5 for down. So 3 notches click button 4 three times
    // and -2 click button 5 twice; 0 leaves the arguments as they are and only moves the pointer.
    const int count = notches > 0 ? notches : -notches;
    args.insert(args.end(), {"click", "--repeat", std::to_string(count), "--delay", "60",
                             notches > 0 ? "4" : "5"});
  }
  return xdotool(display, args);
}

// Asks the window to close by a message instead of destroying it, so that the program's own
// handling of a close runs. True says that the message was sent, not that the window is gone.
bool close_window_like_wm(const std::string& display_name, XWindowId window) {
  DisplayPtr display = open_display(display_name);
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  // Format 32 makes Xlib take the data as longs: the protocol's atom first, then the time.
  event.xclient.format = 32;
  event.xclient.data.l[0] =
      static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // whichever events that client selected.
  const bool sent = XSendEvent(display.get(), window, False, NoEventMask, &event) != 0;
  XSync(display.get(), False);
  return sent;
}

std::optional<WindowInfo> window_info(const std::string& display_name, XWindowId window) {
  DisplayPtr display = open_display(display_name);
  if (!display) return std::nullopt;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display.get(), window, &attributes) == 0) return std::nullopt;
  WindowInfo info;
  info.width = attributes.width;
  info.height = attributes.height;
  info.viewable = attributes.map_state == IsViewable;
  // The title as the desktop reads it: the UTF-8 name, else the old one.
  const Atom utf8 = XInternAtom(display.get(), "UTF8_STRING", False);
  const Property utf8_name(display.get(), window, XInternAtom(display.get(), "_NET_WM_NAME", False),
                           utf8, 1024);
  if (utf8_name.has_values()) {
    // Taken by its count, as the property states its own length.
    info.title.assign(reinterpret_cast<const char*>(utf8_name.data), utf8_name.count);
  } else {
    char* name = nullptr;
    if (XFetchName(display.get(), window, &name) != 0 && name != nullptr) {
      info.title = name;
      XFree(name);
    }
  }
  // Xlib allocates both names, so they are copied into info before they are freed.
  XClassHint hint{};
  if (XGetClassHint(display.get(), window, &hint) != 0) {
    if (hint.res_name != nullptr) info.instance_name = hint.res_name;
    if (hint.res_class != nullptr) info.class_name = hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  return info;
}

std::vector<std::string> window_states(const std::string& display_name, XWindowId window) {
  std::vector<std::string> names;
  DisplayPtr display = open_display(display_name);
  if (!display) return names;
  const Property states(display.get(), window, XInternAtom(display.get(), "_NET_WM_STATE", False),
                        XA_ATOM, 64);
  if (!states.has_values() || states.format != 32) return names;
  // Xlib hands over values of format 32 as longs, which take 8 bytes each on 64-bit Linux. Read as
  // 32-bit integers, every second one would be wrong there.
  const auto* atoms = reinterpret_cast<const unsigned long*>(states.data);
  for (unsigned long i = 0; i < states.count; ++i) {
    if (char* name = XGetAtomName(display.get(), static_cast<Atom>(atoms[i]))) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  return names;
}

// Finds out whether a window manager really answers, not just whether it has announced itself. It
// asks for the frame extents of a probe window and waits until they appear as a property on it.
// The request goes out once the root window carries the manager's check property, and again in
// each round until the answer is there.
bool wait_for_window_manager(const std::string& display_name,
                             const std::function<bool()>& running) {
  DisplayPtr display = open_display(display_name);
  if (!display) return false;
  Display* d = display.get();
  const Window root = DefaultRootWindow(d);
  // Never mapped: the manager only answers for it.
  const Window probe = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);
  const Atom request = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
  const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  const bool answered = eventually([&] {
    // Ends the wait at once when the manager has stopped running. This true is no success:
    // running() is asked again after the loop and turns the result to false.
    if (!running()) return true;
    if (Property(d, probe, extents, XA_CARDINAL, 4).has_values()) return true;
    if (Property(d, root, check, XA_WINDOW, 1).has_values()) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = probe;
      event.xclient.message_type = request;
      event.xclient.format = 32;
      // A window manager selects these events on the root window, so this mask is what brings the
      // request to it.
      XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    XSync(d, False);
    return false;
  });
  const bool ready = answered && running();
  XDestroyWindow(d, probe);
  XSync(d, False);
  return ready;
}

std::optional<RgbaImage> grab_window(const std::string& display_name, XWindowId window) {
  DisplayPtr display = open_display(display_name);
  if (!display) return std::nullopt;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display.get(), window, &attributes) == 0) return std::nullopt;
  if (attributes.width <= 0 || attributes.height <= 0) return std::nullopt;
  XImage* ximage = XGetImage(display.get(), window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (ximage == nullptr) return std::nullopt;
  RgbaImage image;
  image.width = static_cast<std::uint32_t>(attributes.width);
  image.height = static_cast<std::uint32_t>(attributes.height);
  image.pixels.resize(std::size_t{image.width} * image.height * 4);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      // XGetPixel deals with the image's depth and byte order, so the colour masks fit its result
      // directly.
      const unsigned long p = XGetPixel(ximage, x, y);
      // Rows follow each other without padding, 4 bytes a pixel: at a width of 320 the pixel (2,
      // 1) starts at (320 + 2) * 4 = 1288.
      auto* out = image.pixels.data() + (std::size_t(y) * image.width + std::size_t(x)) * 4;
      out[0] = channel(p, ximage->red_mask);
      out[1] = channel(p, ximage->green_mask);
      out[2] = channel(p, ximage->blue_mask);
      out[3] = 255;
    }
  }
  // Frees the pixel data along with the image, so it has to come after the last XGetPixel.
  XDestroyImage(ximage);
  return image;
}

std::array<std::uint8_t, 4> pixel_at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  // Grabbed pixels have an alpha of 255, so the alpha of 0 here tells a place outside the image
  // from a black pixel.
  if (x >= image.width || y >= image.height) return {0, 0, 0, 0};
  const auto* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace koral::test
