/*
 * Draws the recorder window with ImGui and collects the clicks in a RecorderOutcome instead of
 * acting on them. recorder_window copies the state, draw_recorder lays out the control row, the
 * recording line and the player from that copy, and the outcome is carried out after the window
 * has ended. Dialogs and source changes therefore never run between Begin and End, and what is
 * drawn stays consistent through the frame. The helpers share the one outcome, where a later
 * action would replace an earlier one.
 */
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>

#include "ui/app.hpp"
#include "ui/colour.hpp"
#include "ui/recorder.hpp"
#include "ui/widgets.hpp"
#include "ui/windows.hpp"

namespace koral {

namespace {

constexpr float BAR_HEIGHT = 16.0f;
constexpr float BAR_ROUNDING = 3.0f;
constexpr Colour RECORDING_RED = rgb(255, 0, 0);
constexpr Colour SWAP_GREY = rgb(128, 128, 128);
constexpr Colour IDLE_GREY = rgb(160, 160, 160);
constexpr ThemeColour BAR_BACK{.dark = rgb(70, 70, 70), .light = rgb(215, 215, 215)};

void coloured_text(Colour colour, const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopStyleColor();
}

void hover_text(const char* text) {
  // Refers to the item drawn last, so the call must directly follow its item.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// A button whose drop-down opens under it; its entries are drawn by `entries`.
template <class Entries>
void drop_down(const char* label, const char* popup_id, Entries&& entries) {
  if (ImGui::Button(label)) ImGui::OpenPopup(popup_id);
  // The rectangle is that of the last item, hence read before anything else is drawn. The popup's
  // left edge lines up with the button and its top with the button's bottom.
  const ImVec2 under(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y);
  ImGui::SetNextWindowPos(under);
  // While the popup is closed BeginPopup discards the position set above, so it does not move the
  // next window. EndPopup belongs inside the branch: it may be called only when BeginPopup
  // returned true.
  if (ImGui::BeginPopup(popup_id)) {
    entries();
    ImGui::EndPopup();
  }
}

// A menu entry that closes the menu and records its action.
void entry(const char* label, RecorderAction action, bool enabled, RecorderOutcome& out) {
  if (ImGui::MenuItem(label, nullptr, false, enabled)) {
    out.action = action;
    ImGui::CloseCurrentPopup();
  }
}

std::string label_with_id(std::string_view text, const char* id) {
  // ImGui takes the identity from "###" onwards, so a label may change between "Pausa" and
  // "Riprendi" while the button remains the same item, even in the middle of a press.
  return std::string(text) + "###" + id;
}

void control_row(const RecorderControls& c, bool dark_mode, RecorderOutcome& out) {
  if (ImGui::Button("Cartella…")) out.action = RecorderAction::Folder;
  hover_text("Cartella delle registrazioni");

  ImGui::SameLine();
  drop_down("Riproduci", "play_menu", [&] {
    entry("Apri file…", RecorderAction::Open, true, out);
    entry("Ultimo riprodotto", RecorderAction::LastPlayed, c.last_played_enabled, out);
    entry("Ultimo registrato", RecorderAction::LastRec, c.last_rec_enabled, out);
  });

  ImGui::SameLine();
  ImGui::BeginDisabled(!c.pause_enabled);
  if (ImGui::Button(label_with_id(c.pause_label, "pause").c_str())) out.action = c.pause_action;
  ImGui::EndDisabled();

  ImGui::SameLine();
  ImGui::BeginDisabled(!c.stop_enabled);
  if (ImGui::Button("Stop")) out.action = RecorderAction::Stop;
  ImGui::EndDisabled();

  ImGui::SameLine();
  drop_down(label_with_id(c.record_menu_label, "rec").c_str(), "rec_menu", [&] {
    entry(std::string(c.record_entry_label).c_str(), c.record_action, true, out);
    entry("Sposta/rinomina ultima registrazione…", RecorderAction::Rename, c.rename_enabled, out);
  });

  ImGui::SameLine();
  if (toggle_button("Ciclo", c.loop_selected, dark_mode)) {
    // The view is a copy, so the button asks for the opposite of the state shown; the new state
    // appears once the engine reports it.
    out.action = c.loop_selected ? RecorderAction::LoopOff : RecorderAction::LoopOn;
  }
  hover_text("Riproduzione in ciclo");
}

// Senses clicks, not drags: a press that travelled along the bar seeks nowhere. Disabled, it is
// drawn faded and senses nothing.
void progress_bar(double progress, bool dark_mode, bool enabled, RecorderOutcome& out) {
  // At least one point, because ImGui refuses an invisible button of zero width and seek_fraction
  // divides by this value.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::BeginDisabled(!enabled);
  const bool released = ImGui::InvisibleButton("##progress", ImVec2(width, BAR_HEIGHT));
  const ImGuiIO& io = ImGui::GetIO();
  const float threshold = io.MouseDragThreshold;
  // The furthest distance is kept squared, so the threshold is squared too: 6 points means more
  // than 36. It is the maximum since the press, so returning to the starting point does not turn a
  // drag back into a click.
  const bool dragged = io.MouseDragMaxDistanceSqr[0] > threshold * threshold;
  if (released && !dragged && ImGui::IsMousePosValid()) {
    out.seek = seek_fraction(io.MousePos.x, min.x, width);
  }
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 max(min.x + width, min.y + BAR_HEIGHT);
  // Through the style's alpha, which a disabled block lowers.
  draw->AddRectFilled(min, max, ImGui::GetColorU32(BAR_BACK.pick(dark_mode)), BAR_ROUNDING);
  const double shown = progress > 0.0 ? std::min(progress, 1.0) : 0.0;  // NaN draws nothing
  const float fill = static_cast<float>(shown) * width;
  if (fill > 0.0f) {
    draw->AddRectFilled(min, ImVec2(min.x + fill, max.y), ImGui::GetColorU32(PROGRESS_FILL),
                        BAR_ROUNDING);
  }
  ImGui::EndDisabled();
}

// Called only when show_player is true, which means the file information is there.
void player(const FileInfo& info, const RecorderControls& c, bool dark_mode, RecorderOutcome& out) {
  // The name on a row of its own, so that however long it is the clock and the channels' order
  // stay in the window.
  ImGui::TextWrapped("%s", info.name.c_str());
  bool row = false;
  if (info.clock_text) {
    ImGui::TextUnformatted(info.clock_text->c_str());
    row = true;
  }
  if (c.swap_text) {
    // Without a clock the label starts its own row; an unconditional SameLine would pull it up
    // beside the file name.
    if (row) ImGui::SameLine();
    coloured_text(SWAP_GREY, std::string(*c.swap_text));
    // Plain text is no button, but ImGui still reports clicks on the last item's rectangle. The
    // check must stay directly after the text.
    if (ImGui::IsItemClicked()) out.action = c.swap_action;
    hover_text("Clic per scambiare I e Q (segnali capovolti)");
  }
  progress_bar(info.progress, dark_mode, c.seek_enabled, out);
  if (ImGui::CollapsingHeader("Informazioni sul file")) {
    char line[160];
    std::snprintf(line, sizeof line, "%u Hz, %u bit, %u canali, %.0f s", info.sample_rate,
                  static_cast<unsigned>(info.bits), static_cast<unsigned>(info.channels),
                  info.duration_s);
    ImGui::TextUnformatted(line);
    for (const InfoEntry& e : info.info) ImGui::TextUnformatted((e.tag + ": " + e.value).c_str());
  }
}

RecorderOutcome draw_recorder(const RecorderView& view) {
  const RecorderControls c = recorder_controls(view);
  RecorderOutcome out;
  ImGui::SetNextWindowPos(ImVec2(RECORDER_LEFT, RECORDER_TOP), ImGuiCond_FirstUseEver);
  // The width stays; the height follows the lines shown.
  ImGui::SetNextWindowSizeConstraints(ImVec2(RECORDER_WIDTH, 0.0f),
                                      ImVec2(RECORDER_WIDTH, FLT_MAX));
  // Begin returns false for a collapsed window, yet End must be called either way, so it stands
  // outside the block. The close button sets out.open to false.
  if (ImGui::Begin(std::string(RECORDER_TITLE).c_str(), &out.open,
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    control_row(c, view.dark_mode, out);
    ImGui::Separator();
    if (view.recording) {
      char line[512];
      // snprintf cuts a very long file name at the buffer's size, in which case the seconds drop
      // off the end.
      std::snprintf(line, sizeof line, "Registrazione: %s   %.0f s",
                    view.recording->file_name.c_str(), view.recording->seconds);
      coloured_text(RECORDING_RED, line);
    }
    if (c.show_player) {
      player(*view.file_info, c, view.dark_mode, out);
    } else {
      coloured_text(IDLE_GREY, "Nessun file in riproduzione");
    }
    // A long folder wraps inside the window's fixed width.
    ImGui::TextWrapped("%s", ("Cartella: " + view.folder).c_str());
  }
  ImGui::End();
  return out;
}

}  // namespace

void recorder_window(App& app) {
  const RecorderView view = recorder_view(app);
  const RecorderOutcome outcome = draw_recorder(view);
  carry_out_recorder(app, view, outcome, utc_now());
}

}  // namespace koral
