/*
 * Builds the status bar's row of pieces from the frame, the settings and the current message,
 * trims it to the width at hand and draws it on one line.
 */
#include <imgui.h>

#include "ui/app.hpp"
#include "ui/panels.hpp"
#include "ui/status_bar.hpp"
#include "ui/widgets.hpp"

namespace koral {

void status_bar(App& app, const FrameInputs& frame) {
  const StatusColours colours = status_colours(app.settings.dark_mode);
  const StatusMessage message{.text = app.status_line.text(),
                              .fresh = message_is_fresh(app.status_line.given(), MonoClock::now())};
  const float room = ImGui::GetContentRegionAvail().x;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // CalcTextSize is given both ends, so a view that does not end in a null character is measured
  // correctly.
  const MeasureText measure = [](std::string_view t) {
    return ImGui::CalcTextSize(t.data(), t.data() + t.size()).x;
  };
  // The row's items agree with each other: they come from the frame's one copy.
  StatusRow row = status_bar_items(frame, colours, app.view.hover_hz, message);
  fit_status_row(row, room, spacing, measure);
  ImGui::AlignTextToFramePadding();
  bool first = true;
  for (const StatusPiece& piece : row.pieces) {
    // SameLine joins a piece to the one before it; called before the first, it would join the row
    // to whatever was drawn above.
    if (!first) ImGui::SameLine();
    first = false;
    if (piece.separator) {
      vertical_separator(ImGui::GetFrameHeight());
    } else if (piece.colour) {
      ImGui::PushStyleColor(ImGuiCol_Text, *piece.colour);
      ImGui::TextUnformatted(piece.text.c_str());
      ImGui::PopStyleColor();
    } else {
      ImGui::TextUnformatted(piece.text.c_str());
    }
  }
}

}  // namespace koral
