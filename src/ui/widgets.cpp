/*
 * Wraps the toolkit's immediate-mode calls: the width helpers measure an item with the current
 * font and style, and the drawing helpers place it and report within the same call what the user
 * did. A caller must therefore measure under the same font and style it draws with. The number
 * field lets the toolkit edit only a signed copy, and passes typed text through the strict parser
 * before the caller's value changes.
 */
#include "ui/widgets.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/utf8.hpp"

namespace koral {

void vertical_separator(float height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The dummy reserves the point-wide space in the layout; the draw list only paints and moves no
  // cursor, so the position is read before it.
  ImGui::Dummy(ImVec2(1.0f, height));
  ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x + 0.5f, at.y), ImVec2(at.x + 0.5f, at.y + height),
                                      ImGui::GetColorU32(ImGuiCol_Separator));
}

// The last argument leaves out whatever follows "##" in a label, since the toolkit treats that
// part as an identifier and doesn't draw it.
float text_width(const char* text) { return ImGui::CalcTextSize(text, nullptr, true).x; }

float button_width(const char* label) {
  return text_width(label) + ImGui::GetStyle().FramePadding.x * 2.0f;
}

float checkbox_width(const char* label) {
  const float text = text_width(label);
  // An empty visible label drops the spacing too, leaving just the square box.
  return ImGui::GetFrameHeight() +
         (text > 0.0f ? ImGui::GetStyle().ItemInnerSpacing.x + text : 0.0f);
}

namespace {

constexpr float TOGGLE_BORDER = 1.0f;

}  // namespace

// A whole number of points: the frame's right edge stays sharp.
float toggle_width(const char* label) {
  // With text 30.4 wide and a horizontal padding of 4, the sum is 30.4 + 8 + 2 = 40.4, rounded up
  // to 41.
  return std::ceil(button_width(label) + TOGGLE_BORDER * 2.0f);
}

bool toggle_button(const char* label, bool on, bool dark_mode) {
  const ToggleLook& l = TOGGLE_LOOK;
  const Colour fill = (on ? l.on_fill : l.off_fill).pick(dark_mode);
  const Colour hovered = (on ? l.on_hovered : l.off_hovered).pick(dark_mode);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, TOGGLE_BORDER);
  ImGui::PushStyleColor(ImGuiCol_Border, (on ? l.on_border : l.off_border).pick(dark_mode));
  ImGui::PushStyleColor(ImGuiCol_BorderShadow, rgba(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Button, fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, hovered);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, hovered);
  if (on) ImGui::PushStyleColor(ImGuiCol_Text, l.on_text.pick(dark_mode));
  const bool clicked = ImGui::Button(label, ImVec2(toggle_width(label), 0.0f));
  // The pops must match the pushes: five colours in either state, and the text colour as a sixth
  // when on.
  ImGui::PopStyleColor(on ? 6 : 5);
  ImGui::PopStyleVar();
  return clicked;
}

std::optional<std::uint64_t> parse_whole_number(std::string_view text, std::uint64_t min,
                                                std::uint64_t max) {
  const std::string_view digits = trim_white_space(text);
  std::uint64_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  // Parsing must use up all the trimmed text: "2*100" stops at the "*", and a number too large for
  // 64 bits sets the error.
  if (digits.empty() || error != std::errc() || stop != end) return std::nullopt;
  if (value < min || value > max) return std::nullopt;
  return value;
}

bool whole_number_drag(const char* id, std::uint64_t& value, std::uint64_t min, std::uint64_t max,
                       float speed) {
  const ImGuiID item = ImGui::GetID(id);
  // Read before the drag runs, because the drag may end the typing; comparing both readings finds
  // the frame in which it ended.
  const bool was_typing = ImGui::TempInputIsActive(item);
  // The toolkit's own reading of typed text wraps a "-5" round and stops "2*100" at its "2",
  // so it only edits a copy here; the drag clamps itself.
  const auto lo = static_cast<std::int64_t>(std::min<std::uint64_t>(min, INT64_MAX));
  // Capping at INT64_MAX keeps a large unsigned bound from turning negative in the signed type.
  const auto hi = static_cast<std::int64_t>(std::min<std::uint64_t>(max, INT64_MAX));
  std::int64_t copy = std::clamp(static_cast<std::int64_t>(std::min<std::uint64_t>(value, INT64_MAX)), lo, hi);
  const bool dragged = ImGui::DragScalar(id, ImGuiDataType_S64, &copy, speed, &lo, &hi, "%lld",
                                         ImGuiSliderFlags_AlwaysClamp);
  const bool typing = ImGui::TempInputIsActive(item);
  if (typing) return false;
  if (was_typing) {
    // Typing ended in this frame.
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) return false;
    // The edited text is read from the input's state rather than from `copy`, which holds the
    // toolkit's own reading.
    const ImGuiInputTextState* state = ImGui::GetInputTextState(item);
    if (state == nullptr || state->TextA.Size == 0) return false;
    const std::optional<std::uint64_t> typed = parse_whole_number(state->TextA.Data, min, max);
    if (!typed || *typed == value) return false;
    value = *typed;
    return true;
  }
  if (!dragged) return false;
  value = static_cast<std::uint64_t>(copy);
  return true;
}

void item_tooltip(const char* text) {
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

}  // namespace koral
