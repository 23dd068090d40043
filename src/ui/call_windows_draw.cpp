#include "ui/call_windows.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <array>
#include <cfloat>
#include <cstdio>
#include <string>

#include "ui/app.hpp"
#include "ui/colour.hpp"
#include "ui/params.hpp"
#include "ui/windows.hpp"

namespace koral {

namespace {

const ImVec2 TUNE_PLACE{520.0f, 260.0f};
const ImVec2 CALL_LIST_PLACE{1000.0f, 120.0f};
const ImVec2 CALL_LIST_SIZE{300.0f, 380.0f};
const ImVec2 WATCH_LIST_PLACE{720.0f, 120.0f};
const ImVec2 WATCH_LIST_SIZE{260.0f, 300.0f};
constexpr float TUNE_FIELD_WIDTH = 120.0f;
constexpr float CALL_COLUMN_MIN_WIDTH = 80.0f;
constexpr float WATCH_LIST_ROWS = 12.0f;
constexpr Colour EMPTY_GREY = rgb(160, 160, 160);

constexpr std::array<const char*, 3> CALL_HEADERS{"Frequenza", "UTC", "Nominativo"};

// The grid and the empty-list line; gives the frequency of a double-clicked call.
std::optional<double> call_grid(App& app, const std::vector<CallEntry>& calls) {
  std::optional<double> chosen;
  const float min_width = CALL_COLUMN_MIN_WIDTH * static_cast<float>(CALL_HEADERS.size()) +
                          ImGui::GetStyle().CellPadding.x * 6.0f;
  const float width = std::max(ImGui::GetContentRegionAvail().x, min_width);
  if (ImGui::BeginTable("calls", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchSame,
                        ImVec2(width, 0.0f))) {
    ImGui::TableNextRow();
    for (std::size_t i = 0; i < CALL_HEADERS.size(); ++i) {
      ImGui::TableSetColumnIndex(static_cast<int>(i));
      // Any column value but 1 and 2 sorts by frequency, and shows the first header selected.
      const std::uint64_t shown =
          app.call_windows.call_sort_column <= SORT_BY_CALL ? app.call_windows.call_sort_column : 0;
      if (ImGui::Selectable(CALL_HEADERS[i], shown == i)) app.call_windows.call_sort_column = i;
    }
    for (std::size_t row = 0; row < calls.size(); ++row) {
      const CallEntry& e = calls[row];
      ImGui::PushID(static_cast<int>(row));
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      char khz[48];
      std::snprintf(khz, sizeof khz, "%.1f", e.freq_hz / 1000.0);
      ImGui::TextUnformatted(khz);
      ImGui::TableSetColumnIndex(1);
      ImGui::TextUnformatted(e.utc.c_str());
      ImGui::TableSetColumnIndex(2);
      ImGui::Selectable(e.call.c_str(), false, ImGuiSelectableFlags_AllowDoubleClick);
      if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        chosen = e.freq_hz;
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  if (calls.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, EMPTY_GREY);
    ImGui::TextUnformatted("Nessun nominativo verificato per ora");
    ImGui::PopStyleColor();
  }
  return chosen;
}

}  // namespace

void tune_window(App& app, const FrameInputs& frame) {
  bool open = true;
  bool tuned = false;
  ImGui::SetNextWindowPos(TUNE_PLACE, ImGuiCond_FirstUseEver);
  if (ImGui::Begin(std::string(TUNE_TITLE).c_str(), &open,
                   ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::SetNextItemWidth(TUNE_FIELD_WIDTH);
    // Wholly selected whenever it takes the keyboard, so that typing replaces the frequency: the
    // toolkit would otherwise keep the caret where the last opening's typing ended.
    const bool entered =
        ImGui::InputText("##khz", &app.call_windows.tune_text,
                         ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    if (entered) tuned = tune_from_text(app, frame) == TuneResult::Tuned;
    // The field takes the keyboard (from the next frame on) when the window appears, so that
    // the frequency can be typed at once, and after an Enter that tuned nothing, for a
    // correction. Taken at other moments it could fall in the frame of a click elsewhere and
    // close the menu that click opened.
    if (ImGui::IsWindowAppearing() || (entered && !tuned)) ImGui::SetKeyboardFocusHere(-1);
    ImGui::SameLine();
    ImGui::TextUnformatted("kHz");
    if (ImGui::Button("Sintonizza") && !entered) {
      tuned = tune_from_text(app, frame) == TuneResult::Tuned;
    }
  }
  ImGui::End();
  if (tuned) open = false;
  app.windows.tune_open = open;
}

void call_list_window(App& app, const FrameInputs& frame) {
  std::vector<CallEntry> calls =
      app.engine.engine_state.with([](const EngineState& s) { return s.calls; });
  sort_calls_for_list(calls, app.call_windows.call_sort_column);
  bool open = true;
  std::optional<double> chosen;
  ImGui::SetNextWindowPos(CALL_LIST_PLACE, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(CALL_LIST_SIZE, ImGuiCond_FirstUseEver);
  if (ImGui::Begin(std::string(CALL_LIST_TITLE).c_str(), &open, ImGuiWindowFlags_NoSavedSettings)) {
    // The hint keeps its line under the scroll area.
    const float hint_height = ImGui::GetFrameHeightWithSpacing();
    if (ImGui::BeginChild("scroll", ImVec2(0.0f, -hint_height), false,
                          ImGuiWindowFlags_HorizontalScrollbar)) {
      chosen = call_grid(app, calls);
    }
    ImGui::EndChild();
    ImGui::TextUnformatted("Doppio clic su un nominativo per sintonizzarlo");
  }
  ImGui::End();
  if (!open) app.windows.call_list_open = false;
  if (chosen) app.engine.params_changed |= tune_to(app.settings, app.view, *chosen, frame);
}

void watch_list_window(App& app) {
  bool open = true;
  bool changed = false;
  ImGui::SetNextWindowPos(WATCH_LIST_PLACE, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(WATCH_LIST_SIZE, ImGuiCond_FirstUseEver);
  if (ImGui::Begin(std::string(WATCH_LIST_TITLE).c_str(), &open,
                   ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::TextWrapped("Nominativi sempre considerati validi (uno per riga, commenti con //)");
    const float height =
        ImGui::GetTextLineHeight() * WATCH_LIST_ROWS + ImGui::GetStyle().FramePadding.y * 2.0f;
    changed =
        ImGui::InputTextMultiline("##watch", &app.settings.watch_list, ImVec2(-FLT_MIN, height));
  }
  ImGui::End();
  if (!open) app.windows.watch_list_open = false;
  if (changed) app.engine.params_changed = true;
}

}  // namespace koral
