// What a headless frame drew, read back as a user reads the screen: texts found by their glyphs
// in the draw lists, with their places and colours; and the mouse input a user gives, fed to
// the next frames. So the tests click the real widgets where they were drawn.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "support/gui/fake_shell.hpp"

namespace koral::test {

struct TextOnScreen {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;  // from the first glyph to the last
  std::uint32_t colour = 0;                          // of the first glyph, packed as drawn
  const char* window = nullptr;                      // the name of the window that drew it

  float cx() const { return (x0 + x1) * 0.5f; }
  float cy() const { return (y0 + y1) * 0.5f; }
};

// Every place where the last rendered frame drew `text` (UTF-8, spaces included) in one run
// in any font of the atlas; only in the window named `window` (or its child windows) when it
// is given.
std::vector<TextOnScreen> find_text(std::string_view text, std::string_view window = {});

// The pointer's place and the left button for the next frame.
void set_mouse(float x, float y, bool down);

// Runs `frame` three times: the pointer moved to (x, y), the left button pressed, released.
template <class F>
void click_at(HeadlessGui& gui, FakeShell& shell, float x, float y, F&& frame) {
  set_mouse(x, y, false);
  gui.frame(shell, frame);
  set_mouse(x, y, true);
  gui.frame(shell, frame);
  set_mouse(x, y, false);
  gui.frame(shell, frame);
}

}  // namespace koral::test
