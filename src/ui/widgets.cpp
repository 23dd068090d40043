/*
 * Measures and draws small Dear ImGui items from the font and style current at the call, so a
 * width fits only an item drawn under that same style.
 */
#include "ui/widgets.hpp"

#include <imgui.h>

namespace koral {

void vertical_separator(float height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(1.0f, height));
  // The half-point shift runs the line down the middle of its one-point item.
  ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x + 0.5f, at.y), ImVec2(at.x + 0.5f, at.y + height),
                                      ImGui::GetColorU32(ImGuiCol_Separator));
}

// Text from "##" on is an identifier that the toolkit does not draw, so it is left out.
float text_width(const char* text) { return ImGui::CalcTextSize(text, nullptr, true).x; }

float button_width(const char* label) {
  return text_width(label) + ImGui::GetStyle().FramePadding.x * 2.0f;
}

float checkbox_width(const char* label) {
  const float text = text_width(label);
  return ImGui::GetFrameHeight() +
         (text > 0.0f ? ImGui::GetStyle().ItemInnerSpacing.x + text : 0.0f);
}

void item_tooltip(const char* text) {
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

}  // namespace koral
