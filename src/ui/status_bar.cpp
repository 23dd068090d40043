/*
 * Turns the engine's published state into a row of coloured texts and draws it. status_bar_items
 * makes the row without touching the toolkit, putting a separator piece between neighbouring
 * items, and status_bar draws the pieces on one line. The colours depend on the theme alone, while
 * the last item depends on the pointer and the interface's message.
 */
#include "ui/status_bar.hpp"

#include <imgui.h>

#include <cstdio>

#include "platform/saturate.hpp"
#include "ui/app.hpp"
#include "ui/frequency_scale.hpp"
#include "ui/panels.hpp"
#include "ui/widgets.hpp"

namespace koral {

namespace {

constexpr StatusColours DARK{.receiving = rgb(90, 210, 110),
                             .waiting = rgb(240, 170, 60),
                             .error = rgb(255, 90, 90),
                             .load = rgb(140, 140, 140),
                             .load_high = rgb(255, 0, 0)};
constexpr StatusColours LIGHT{.receiving = rgb(0, 130, 0),
                              .waiting = rgb(200, 120, 0),
                              .error = rgb(200, 0, 0),
                              .load = rgb(160, 160, 160),
                              .load_high = rgb(255, 0, 0)};

}  // namespace

StatusColours status_colours(bool dark_mode) { return dark_mode ? DARK : LIGHT; }

std::vector<StatusPiece> status_bar_items(const EngineState& s, const StatusColours& colours,
                                          std::optional<double> hover_hz,
                                          const std::string& status_line) {
  std::vector<StatusPiece> row;
  // Room for the longest row: eight items and the seven separators between them.
  row.reserve(15);
  // The separator goes in before an item and not after it, so the row never ends with one when
  // optional items are left out.
  const auto item = [&](std::string text, std::optional<Colour> colour = std::nullopt) {
    if (!row.empty()) row.push_back(StatusPiece{.separator = true});
    row.push_back(StatusPiece{.text = std::move(text), .colour = colour});
  };

  if (s.error) {
    item(std::string(STATUS_ERROR_PREFIX) + *s.error, colours.error);
  } else {
    item(s.status, s.receiving ? colours.receiving : colours.waiting);
  }
  item(s.source_label);
  // The slice reaches half the sample rate to either side: a centre of 7050000 Hz at 96000 gives
  // 7002000 to 7098000.
  const double half = s.sample_rate / 2.0;
  item("Banda ricevuta " + format_khz(s.centre_hz - half) + "\u2013" +
       format_khz(s.centre_hz + half) + " kHz");
  item("Decoder: " + std::to_string(s.decoders.size()));
  // dsp_load is a share of one: 0.5 shows as 50 %. The high colour starts at 91, since 90 itself
  // does not pass the limit.
  const int load = saturate_round<int>(static_cast<double>(s.dsp_load) * 100.0);
  item("CPU " + std::to_string(load) + "%",
       load > LOAD_HIGH_ABOVE_PERCENT ? colours.load_high : colours.load);
  if (!s.audio_ok) item(s.audio_error.value_or(std::string(AUDIO_UNAVAILABLE)), colours.waiting);
  if (s.recording) {
    char seconds[48];
    std::snprintf(seconds, sizeof seconds, " %.0f s", s.recording->seconds);
    item("REC " + s.recording->file_name + seconds, colours.load_high);
  }
  // The pointer's frequency hides the message for as long as it is set, and the hint fills the
  // place when there is neither.
  if (hover_hz) {
    item("Cursore " + format_khz(*hover_hz) + " kHz");
  } else if (!status_line.empty()) {
    item(status_line);
  } else {
    item(std::string(MOUSE_HINT));
  }
  return row;
}

void status_bar(App& app) {
  const StatusColours colours = status_colours(app.settings.dark_mode);
  // The lock is held for the whole row, so that its items agree with each other.
  app.engine_state.with([&](const EngineState& s) {
    const std::vector<StatusPiece> row =
        status_bar_items(s, colours, app.hover_hz, app.status_line);
    ImGui::AlignTextToFramePadding();
    bool first = true;
    for (const StatusPiece& piece : row) {
      // SameLine joins a piece to the one before it, so the first piece must go without.
      if (!first) ImGui::SameLine();
      first = false;
      if (piece.separator) {
        vertical_separator(ImGui::GetFrameHeight());
      } else if (piece.colour) {
        // The pop must match this push, or the colour would spill onto later widgets.
        ImGui::PushStyleColor(ImGuiCol_Text, *piece.colour);
        ImGui::TextUnformatted(piece.text.c_str());
        ImGui::PopStyleColor();
      } else {
        ImGui::TextUnformatted(piece.text.c_str());
      }
    }
  });
}

}  // namespace koral
