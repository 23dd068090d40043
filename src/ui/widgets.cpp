#include "ui/widgets.hpp"

#include <imgui.h>

#include <cmath>

namespace koral {

void vertical_separator(float height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(1.0f, height));
  ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x + 0.5f, at.y), ImVec2(at.x + 0.5f, at.y + height),
                                      ImGui::GetColorU32(ImGuiCol_Separator));
}

float text_width(const char* text) { return ImGui::CalcTextSize(text, nullptr, true).x; }

float button_width(const char* label) {
  return text_width(label) + ImGui::GetStyle().FramePadding.x * 2.0f;
}

float checkbox_width(const char* label) {
  const float text = text_width(label);
  return ImGui::GetFrameHeight() +
         (text > 0.0f ? ImGui::GetStyle().ItemInnerSpacing.x + text : 0.0f);
}

namespace {

constexpr float TOGGLE_BORDER = 1.0f;

}  // namespace

// A whole number of points: the frame's right edge stays sharp.
float toggle_width(const char* label) {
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
  ImGui::PopStyleColor(on ? 6 : 5);
  ImGui::PopStyleVar();
  return clicked;
}

void item_tooltip(const char* text) {
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

}  // namespace koral
