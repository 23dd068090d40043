// The toolkit's mouse and keyboard fed frame by frame to a test's frames: clicks, double clicks
// and drags at a point or on a text the last frame drew, typed characters and named keys.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/gui/fake_shell.hpp"
#include "support/gui/screen.hpp"

namespace koral::test {

// Where the last frame drew `text` in `window` (any window when empty): of several places the
// lowest, so that a window's title does not stand for a button under it.
inline TextOnScreen lowest_text(std::string_view text, std::string_view window = {}) {
  const std::vector<TextOnScreen> found = find_text(text, window);
  EXPECT_FALSE(found.empty()) << text;
  if (found.empty()) return {};
  return *std::max_element(found.begin(), found.end(),
                           [](const auto& a, const auto& b) { return a.y0 < b.y0; });
}

class GuiInput {
 public:
  GuiInput(HeadlessGui& gui, FakeShell& shell, std::function<void()> body)
      : gui_(gui), shell_(shell), body_(std::move(body)) {}

  void frame() { gui_.frame(shell_, body_); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  void move(ImVec2 at) {
    ImGui::GetIO().MousePos = at;
    frame();
  }
  void press() {
    ImGui::GetIO().MouseDown[0] = true;
    frame();
  }
  void release() {
    ImGui::GetIO().MouseDown[0] = false;
    frame();
  }
  void click(ImVec2 at) {
    move(at);
    press();
    release();
  }
  void double_click(ImVec2 at) {
    click(at);
    press();
    release();
  }
  // Pressed at `from`, moved in steps to `to`, released there.
  void drag(ImVec2 from, ImVec2 to) {
    move(from);
    press();
    constexpr int STEPS = 8;
    for (int i = 1; i <= STEPS; ++i) {
      const float t = static_cast<float>(i) / STEPS;
      move(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
    }
    release();
  }
  // On the text, then one more frame, which draws what the click changed (a menu that opens
  // shows from its second frame).
  void click_text(std::string_view text, std::string_view window = {}) {
    const TextOnScreen at = lowest_text(text, window);
    click(ImVec2(at.cx(), at.cy()));
    frame();
  }
  void double_click_text(std::string_view text, std::string_view window = {}) {
    const TextOnScreen at = lowest_text(text, window);
    double_click(ImVec2(at.cx(), at.cy()));
    frame();
  }

  // Characters typed into the focused text field, one frame for all.
  void type(std::string_view text) {
    ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
    frame();
  }
  // One press of a named key of the toolkit, then its release. The toolkit reads its named
  // keys through a map onto the key array: each gets a slot of its own.
  void key(ImGuiKey key) {
    ImGuiIO& io = ImGui::GetIO();
    const int slot = 100 + static_cast<int>(key);
    io.KeyMap[key] = slot;
    io.KeysDown[slot] = true;
    frame();
    io.KeysDown[slot] = false;
    frame();
  }
  void enter() { key(ImGuiKey_Enter); }

 private:
  HeadlessGui& gui_;
  FakeShell& shell_;
  std::function<void()> body_;
};

// Where the content of the window of that title began in the last frame.
inline ImVec2 content_start(std::string_view title) {
  ImGuiWindow* w = ImGui::FindWindowByName(std::string(title).c_str());
  return w ? w->DC.CursorStartPos : ImVec2(-1.0f, -1.0f);
}

// Whether the window of that title was drawn in the last frame.
inline bool window_shown(std::string_view title) {
  ImGuiWindow* w = ImGui::FindWindowByName(std::string(title).c_str());
  return w && w->WasActive;
}

}  // namespace koral::test
