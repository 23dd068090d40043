// The toolkit's mouse and keyboard fed frame by frame to a test's frames, and where the
// toolkit lays out the items the tests click: the content start of a window or popup from the
// toolkit's own records, the rest from the default style and the text widths.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/gui/fake_shell.hpp"

namespace koral::test {

class GuiInput {
 public:
  GuiInput(HeadlessGui& gui, FakeShell& shell, std::function<void()> body)
      : gui_(gui), shell_(shell), body_(std::move(body)) {}

  void frame() { gui_.frame(shell_, body_); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void move(ImVec2 at);
  void press();
  void release();
  void click(ImVec2 at);
  void double_click(ImVec2 at);
  // Pressed at `from`, moved in steps to `to`, released there.
  void drag(ImVec2 from, ImVec2 to);
  // Characters typed into the focused text field, one frame for all.
  void type(std::string_view text);
  void enter() { key(ImGuiKey_Enter); }
  // One press of a named key of the toolkit, then its release.
  void key(ImGuiKey key);

 private:
  HeadlessGui& gui_;
  FakeShell& shell_;
  std::function<void()> body_;
};

// Where the content of the window of that title begins, as the toolkit laid it out in the last
// frame; the content of the topmost open popup.
ImVec2 content_start(std::string_view title);
ImVec2 popup_content_start();
bool window_shown(std::string_view title);

float text_width(std::string_view text);

// Where the content of a window placed at `place` begins: under its title bar, inside its
// padding.
ImVec2 content_start_of(ImVec2 place);

// The boxes and centres of items laid out on one line from `start`, each a button (its text
// with the frame's padding) or, with `plain`, a selectable text.
struct RowItem {
  std::string_view label;
  bool plain = false;
};
struct Box {
  ImVec2 min;
  ImVec2 max;
  ImVec2 centre() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
};
std::vector<Box> row_boxes(ImVec2 start, std::initializer_list<RowItem> items);
std::vector<ImVec2> row_centres(ImVec2 start, std::initializer_list<RowItem> items);

// Entry `row` of a popup or menu whose entries are all text lines; `start` its content start.
ImVec2 entry_centre(ImVec2 start, int row);
// Entry `row` of the drop-down that opens under the button `button`.
ImVec2 drop_down_entry(const Box& button, int row);

// The centres of the main menu bar's menus, the 20-point logo before them.
std::vector<ImVec2> menu_bar_centres(std::initializer_list<std::string_view> labels, bool logo);
// Entry `row` of the menu whose label's centre is `menu`: the menu opens under its label.
ImVec2 menu_entry_centre(ImVec2 menu, int row);

// Definitions.

inline void GuiInput::move(ImVec2 at) {
  ImGui::GetIO().MousePos = at;
  frame();
}

inline void GuiInput::press() {
  ImGui::GetIO().MouseDown[0] = true;
  frame();
}

inline void GuiInput::release() {
  ImGui::GetIO().MouseDown[0] = false;
  frame();
}

inline void GuiInput::click(ImVec2 at) {
  move(at);
  press();
  release();
}

inline void GuiInput::double_click(ImVec2 at) {
  move(at);
  press();
  release();
  press();
  release();
}

inline void GuiInput::drag(ImVec2 from, ImVec2 to) {
  move(from);
  press();
  constexpr int STEPS = 8;
  for (int i = 1; i <= STEPS; ++i) {
    const float t = static_cast<float>(i) / STEPS;
    move(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
  }
  release();
}

inline void GuiInput::type(std::string_view text) {
  ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
  frame();
}

inline void GuiInput::key(ImGuiKey key) {
  // The toolkit reads its named keys through a map onto the key array: each its own slot.
  ImGuiIO& io = ImGui::GetIO();
  const int slot = 100 + static_cast<int>(key);
  io.KeyMap[key] = slot;
  io.KeysDown[slot] = true;
  frame();
  io.KeysDown[slot] = false;
  frame();
}

inline ImVec2 content_start(std::string_view title) {
  ImGuiWindow* w = ImGui::FindWindowByName(std::string(title).c_str());
  return w ? w->DC.CursorStartPos : ImVec2(-1.0f, -1.0f);
}

inline ImVec2 popup_content_start() {
  ImGuiContext& g = *GImGui;
  for (int i = g.OpenPopupStack.Size - 1; i >= 0; --i) {
    if (g.OpenPopupStack[i].Window) return g.OpenPopupStack[i].Window->DC.CursorStartPos;
  }
  return ImVec2(-1.0f, -1.0f);
}

inline bool window_shown(std::string_view title) {
  ImGuiWindow* w = ImGui::FindWindowByName(std::string(title).c_str());
  return w && w->WasActive;
}

inline float text_width(std::string_view text) {
  return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
}

inline ImVec2 content_start_of(ImVec2 place) {
  const ImGuiStyle& style = ImGui::GetStyle();
  return ImVec2(place.x + style.WindowPadding.x,
                place.y + ImGui::GetFrameHeight() + style.WindowPadding.y);
}

inline std::vector<Box> row_boxes(ImVec2 start, std::initializer_list<RowItem> items) {
  const ImGuiStyle& style = ImGui::GetStyle();
  std::vector<Box> boxes;
  float x = start.x;
  for (const RowItem& item : items) {
    const float w = text_width(item.label) + (item.plain ? 0.0f : style.FramePadding.x * 2.0f);
    boxes.push_back(Box{ImVec2(x, start.y), ImVec2(x + w, start.y + ImGui::GetFrameHeight())});
    x += w + style.ItemSpacing.x;
  }
  return boxes;
}

inline std::vector<ImVec2> row_centres(ImVec2 start, std::initializer_list<RowItem> items) {
  std::vector<ImVec2> centres;
  for (const Box& b : row_boxes(start, items)) centres.push_back(b.centre());
  return centres;
}

inline ImVec2 drop_down_entry(const Box& button, int row) {
  const ImGuiStyle& style = ImGui::GetStyle();
  return entry_centre(
      ImVec2(button.min.x + style.WindowPadding.x, button.max.y + style.WindowPadding.y), row);
}

inline ImVec2 entry_centre(ImVec2 start, int row) {
  const float pitch = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
  return ImVec2(start.x + 20.0f,
                start.y + pitch * static_cast<float>(row) + ImGui::GetFontSize() * 0.5f);
}

inline std::vector<ImVec2> menu_bar_centres(std::initializer_list<std::string_view> labels,
                                            bool logo) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // The bar's items begin after the window padding; a menu's label after half a spacing, and
  // menus stand two spacings apart.
  float x = style.WindowPadding.x + (logo ? 20.0f + style.ItemSpacing.x : 0.0f) +
            style.ItemSpacing.x * 0.5f;
  const float middle = ImGui::GetFrameHeight() * 0.5f;
  std::vector<ImVec2> centres;
  for (std::string_view label : labels) {
    const float w = text_width(label);
    centres.emplace_back(x + w * 0.5f, middle);
    x += w + style.ItemSpacing.x * 2.0f;
  }
  return centres;
}

inline ImVec2 menu_entry_centre(ImVec2 menu, int row) {
  const ImVec2 start(0.0f, ImGui::GetFrameHeight() + ImGui::GetStyle().WindowPadding.y);
  return ImVec2(menu.x, entry_centre(start, row).y);
}

}  // namespace koral::test
