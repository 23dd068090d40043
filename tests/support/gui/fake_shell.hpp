// A window shell without a window, for driving the user interface's frames in a test or a
// benchmark: the toolkit runs on a context of its own with a display of a given size, frames
// are built (draw lists included) but never drawn, and every request is recorded.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/shell/window_shell.hpp"

struct ImGuiContext;

namespace koral::test {

class FakeShell final : public ShellContext {
 public:
  std::span<const KeyPress> key_presses() const override { return keys; }
  void repaint_after(std::chrono::milliseconds delay) override { repaint = delay; }
  void request_close() override { close_requested = true; }
  void request_capture(CaptureDelivery deliver) override {
    ++captures_requested;
    capture = std::move(deliver);
  }
  void set_window_level(WindowLevel level) override { levels.push_back(level); }
  TextureHandle create_texture(std::string_view name, std::uint32_t width, std::uint32_t height,
                               std::span<const std::uint32_t> pixels, bool linear) override;
  void replace_texture(TextureHandle& texture, std::uint32_t width, std::uint32_t height,
                       std::span<const std::uint32_t> pixels) override;
  void replace_texture_rect(const TextureHandle& texture, std::uint32_t x, std::uint32_t y,
                            std::uint32_t width, std::uint32_t height,
                            std::span<const std::uint32_t> pixels) override;

  struct Texture {
    std::string name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;
    bool linear = false;
    int uploads = 0;  // whole images and rectangles
    int rect_uploads = 0;  // rectangles alone
  };

  std::vector<KeyPress> keys;  // the presses of the next frame
  std::optional<std::chrono::milliseconds> repaint;
  bool close_requested = false;
  int captures_requested = 0;
  CaptureDelivery capture;
  std::vector<WindowLevel> levels;
  std::map<std::uint64_t, Texture> textures;

 private:
  std::uint64_t next_id_ = 1;
};

// A toolkit context of its own, current while the object lives, with a display of the given
// size and no stored GUI state.
class HeadlessGui {
 public:
  explicit HeadlessGui(float width = 1360.0f, float height = 820.0f);
  ~HeadlessGui();
  HeadlessGui(const HeadlessGui&) = delete;
  HeadlessGui& operator=(const HeadlessGui&) = delete;

  // Builds the font atlas (the fonts added so far) as the renderer would before a first frame.
  void build_fonts();
  // One frame of the toolkit around `body`: input of the frame first, draw lists built at the
  // end. The shell's key presses are cleared after the frame.
  template <class F>
  void frame(FakeShell& shell, F&& body, float dt = 0.03f) {
    begin_frame(dt);
    body();
    end_frame();
    shell.keys.clear();
  }

  void begin_frame(float dt);
  void end_frame();

 private:
  ImGuiContext* context_ = nullptr;
  bool fonts_built_ = false;
};

}  // namespace koral::test
