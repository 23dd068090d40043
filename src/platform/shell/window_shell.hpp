// The window shell: one native window with an OpenGL 3.3 core context and the immediate-mode
// GUI toolkit (Dear ImGui) on it. The shell owns the main thread's event loop and drives the
// application object once per frame and once at exit; the rest of the program sees only this
// interface (the toolkit's widget calls aside), never the windowing or graphics library.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace koral {

// An 8-bit RGBA picture, rows from the top, four bytes per pixel (red, green, blue, alpha).
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

  bool operator==(const RgbaImage&) const = default;
};

enum class WindowLevel { Normal, AlwaysOnTop, AlwaysOnBottom };

struct WindowOptions {
  std::string app_name;  // the application's name as the desktop knows it
  std::string title;
  int width = 1360;  // inner size, logical pixels
  int height = 820;
  int min_width = 960;
  int min_height = 560;
  std::optional<RgbaImage> icon{};
  bool focus_on_show = true;  // activate the window when it opens
  WindowLevel level = WindowLevel::Normal;
  // Frames are drawn even while the window is minimised or hidden (a capture needs them).
  bool draw_while_hidden = false;
};

// The keys of the program's shortcuts, and Escape. Plus, Equals and Minus are the characters the
// key gives in the user's keyboard layout (the keypad's + and - included), not key positions.
enum class ShellKey : std::uint8_t {
  Up,
  Down,
  PageUp,
  PageDown,
  End,
  Home,
  Left,
  Right,
  F,
  Plus,
  Equals,
  Minus,
  Escape,
};

// One press or auto-repeat of a key, with the modifiers held at that moment.
struct KeyPress {
  ShellKey key = ShellKey::Up;
  bool ctrl = false;
  bool shift = false;
  bool repeat = false;

  bool operator==(const KeyPress&) const = default;
};

// A texture the shell made; its toolkit id is what the toolkit's image calls take.
struct TextureHandle {
  std::uint64_t id = 0;  // 0: none
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  void* toolkit_id() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)); }
  explicit operator bool() const { return id != 0; }
};

// Called once with the captured window when the capture is ready.
using CaptureDelivery = std::function<void(RgbaImage)>;

// What the application may ask of the shell, at construction and in every frame. Every call is
// made on the GUI thread.
class ShellContext {
 public:
  virtual ~ShellContext() = default;

  // Every key press and repeat since the previous frame, in order. Nothing at construction.
  virtual std::span<const KeyPress> key_presses() const = 0;

  // The next frame comes at the latest after `delay`, input or not.
  virtual void repaint_after(std::chrono::milliseconds delay) = 0;
  // The window closes after this frame; the exit call follows.
  virtual void request_close() = 0;
  // A capture of the window as this frame draws it, delivered at the start of a later frame.
  virtual void request_capture(CaptureDelivery deliver) = 0;
  virtual void set_window_level(WindowLevel level) = 0;

  // Textures from packed pixels: one 32-bit value per pixel whose bytes in memory are red,
  // green, blue, alpha (the toolkit's packed colour on a little-endian machine). `linear`
  // chooses linear filtering, else nearest.
  virtual TextureHandle create_texture(std::string_view name, std::uint32_t width,
                                       std::uint32_t height,
                                       std::span<const std::uint32_t> pixels, bool linear) = 0;
  // Replaces the whole image; a new size gives the texture new storage under the same handle.
  virtual void replace_texture(TextureHandle& texture, std::uint32_t width, std::uint32_t height,
                               std::span<const std::uint32_t> pixels) = 0;
  // Replaces a rectangle of the image; the texture keeps its size.
  virtual void replace_texture_rect(const TextureHandle& texture, std::uint32_t x, std::uint32_t y,
                                    std::uint32_t width, std::uint32_t height,
                                    std::span<const std::uint32_t> pixels) = 0;
};

// The application object the shell drives.
class ShellApp {
 public:
  virtual ~ShellApp() = default;
  // One frame, between the toolkit's new frame and its rendering.
  virtual void update(ShellContext& shell) = 0;
  // Instead of a frame while the window is minimised or hidden: nothing is drawn, and the keys
  // pressed meanwhile are dropped. The application asks here when it wants to be called again.
  virtual void while_hidden(ShellContext& shell) = 0;
  // Once, when the window is closing, before the object is dropped.
  virtual void on_exit() = 0;
};

// Builds the application object once the window, the graphics context and the toolkit exist
// (fonts may be added and textures made here), before the first frame.
using AppFactory = std::function<std::unique_ptr<ShellApp>(ShellContext& shell)>;

// Opens the window, builds the application, runs the event loop on the calling thread and
// returns once the window has closed and the application was dropped. A failure (no display,
// no OpenGL 3.3) is the shell's own description of it.
Status run_shell(const WindowOptions& options, const AppFactory& factory);

}  // namespace koral
