/*
 * Draws the toolbar's items from left to right, wrapping where one does not fit, and gathers the
 * clicks in a local ToolbarActions. The settings are read through a const reference while drawing;
 * apply_toolbar changes them after the last item, so the whole row shows one state. Each item goes
 * through the same steps: its width is computed, place decides the row, the widget is drawn, and
 * placed reports its right edge to the RowFlow.
 */
#include <imgui.h>

#include <algorithm>
#include <string>

#include "ui/app.hpp"
#include "ui/bands.hpp"
#include "ui/central/scale.hpp"
#include "ui/panels.hpp"
#include "ui/params.hpp"
#include "ui/row_flow.hpp"
#include "ui/toolbar.hpp"
#include "ui/widgets.hpp"

namespace koral {

namespace {

// Texts and tooltips of the items, in their order.
constexpr const char* START_STOP_TIP = "Avvia/ferma l'elaborazione";
constexpr const char* RECORDER = "Registratore";
constexpr const char* RECORDER_TIP = "Registratore e lettore I/Q";
constexpr const char* CALLS = "Nominativi";
constexpr const char* SETTINGS = "Impostazioni";
constexpr const char* SETTINGS_TIP = "Impostazioni";
constexpr const char* FREQUENCY_TIP = "Clic: vai all'inizio della banda";
constexpr const char* KHZ = "kHz";
constexpr const char* STEP_UP = "+1k";
constexpr const char* STEP_UP_TIP = "Sintonia +1 kHz (PgSu)";
constexpr const char* STEP_DOWN = "-1k";
constexpr const char* STEP_DOWN_TIP = "Sintonia -1 kHz (PgGiù)";
constexpr const char* FILTER = "Filtro";
constexpr const char* BAND_TIP = "Sposta il Perseus su un'altra banda (Ctrl+PgSu / Ctrl+PgGiù)";
constexpr const char* GO_TO_RX = "Vai a RX";
constexpr const char* GO_TO_RX_TIP = "Riporta la vista sulla frequenza di ricezione (tasto Home)";
constexpr const char* ZOOM_OUT_LABEL = "\u2212";
constexpr const char* ZOOM_OUT_TIP = "Allarga la vista (Ctrl+rotella)";
constexpr const char* ZOOM_IN_LABEL = "+";
constexpr const char* ZOOM_IN_TIP = "Stringi la vista (Ctrl+rotella)";
constexpr const char* WHOLE_BAND = "Tutta la banda";
constexpr const char* WHOLE_BAND_TIP = "Mostra tutta la banda ricevuta nella cascata";
constexpr const char* SHOW_599 = "Mostra 599";
constexpr const char* CLEAR_LABELS = "Cancella etichette";
constexpr const char* CLEAR_LABELS_TIP = "Cancella tutte le etichette e riparti da zero";

// The drag is as wide as its widest value.
constexpr const char* WIDEST_FILTER = "700 Hz";

}  // namespace

void toolbar(App& app, const FrameInputs& frame) {
  const Settings& s = app.settings;
  ToolbarActions act;
  const ImGuiStyle& style = ImGui::GetStyle();
  // style refers to the live style, so the paddings read further down are the pushed ones. Both
  // variables are popped together after the last item.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(TOOLBAR_SPACING, style.ItemSpacing.y));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(TOOLBAR_FRAME_PADDING_X, TOOLBAR_FRAME_PADDING_Y));
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  RowFlow flow(right, TOOLBAR_SPACING);
  const float frame_h = ImGui::GetFrameHeight();

  const float window_x = ImGui::GetWindowPos().x;
  // The width must be known before the widget is drawn, since the choice of row comes first.
  // SameLine counts from the window's left edge while the flow holds screen positions, hence the
  // subtraction. Without SameLine the toolkit starts a new row by itself.
  const auto place = [&](float width) {
    if (flow.same_row(width)) ImGui::SameLine(flow.next_x() - window_x);
  };
  // Must follow the widget at once: the tooltip and the rectangle both belong to the last item
  // submitted.
  const auto placed = [&](const char* tooltip) {
    if (tooltip) item_tooltip(tooltip);
    flow.placed(ImGui::GetItemRectMax().x);
  };
  const auto button = [&](const char* label, const char* tooltip) {
    place(button_width(label));
    const bool clicked = ImGui::Button(label);
    placed(tooltip);
    return clicked;
  };
  // The table's toggles of one place, in their order.
  const auto toggles = [&](TogglePlace where) {
    for (std::size_t i = 0; i < TOOLBAR_TOGGLES.size(); ++i) {
      const ToolbarToggle& t = TOOLBAR_TOGGLES[i];
      if (t.place != where) continue;
      // The table's texts are literals, so their views end in a null character.
      const char* label = t.label.data();
      // A copy for the widget to show and, for the check box, to write; the setting itself is
      // flipped by apply_toolbar.
      bool on = s.*t.setting;
      if (t.checkbox) {
        place(checkbox_width(label));
        act.toggled[i] = ImGui::Checkbox(label, &on);
      } else {
        place(toggle_width(label));
        act.toggled[i] = toggle_button(label, on, s.dark_mode);
      }
      placed(t.tooltip.empty() ? nullptr : t.tooltip.data());
    }
  };
  const auto separator = [&] {
    place(1.0f);
    vertical_separator(frame_h);
    placed(nullptr);
  };
  const auto label = [&](const char* text) {
    place(text_width(text));
    // Lowers the text to the baseline of the framed widgets beside it.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text);
    placed(nullptr);
  };

  act.start_stop = button(start_stop_text(app.running).data(), START_STOP_TIP);
  act.recorder = button(RECORDER, RECORDER_TIP);
  toggles(TogglePlace::AfterRecorder);
  act.call_list = button(CALLS, nullptr);
  toggles(TogglePlace::AfterCallList);
  act.settings = button(SETTINGS, SETTINGS_TIP);
  separator();

  {
    const std::string khz = format_khz(s.rx_hz);
    // Falls back to the current font when strong22 is not there. The width is measured after the
    // push because it depends on the font.
    ImFont* font = app.fonts.strong22 ? app.fonts.strong22 : ImGui::GetFont();
    ImGui::PushFont(font);
    place(ImGui::CalcTextSize(khz.c_str()).x);
    ImGui::PushStyleColor(ImGuiCol_Text, FREQUENCY_COLOUR.pick(s.dark_mode));
    ImGui::TextUnformatted(khz.c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    // Plain text returns no click of its own, so the last item is asked; this has to come before
    // another item is drawn.
    act.band_start = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    placed(FREQUENCY_TIP);
  }
  label(KHZ);
  act.step_up = button(STEP_UP, STEP_UP_TIP);
  act.step_down = button(STEP_DOWN, STEP_DOWN_TIP);
  label(FILTER);
  {
    float bw = s.filter_bw;
    const float width = button_width(WIDEST_FILTER);
    place(width);
    ImGui::SetNextItemWidth(width);
    // The drag edits the copy bw. AlwaysClamp holds typed values to the limits too, not just
    // dragged ones.
    if (ImGui::DragFloat("##filter", &bw, FILTER_DRAG_HZ_PER_POINT, FILTER_MIN_BW, FILTER_MAX_BW,
                         "%.0f Hz", ImGuiSliderFlags_AlwaysClamp)) {
      act.filter_bw = bw;
    }
    placed(nullptr);
  }
  // The box is left out while the band cannot be changed; apply_toolbar asks the same again before
  // it acts.
  if (band_change_offer(app, frame.starts_taken, frame.source_started) == BandChange::Available) {
    const std::string text = band_box_text(frame.centre);
    const std::size_t current = current_band(frame.centre);
    // The text, the padding on both sides and the square arrow button, which is as wide as a frame
    // is high. A fixed sample text keeps the width the same whichever band is shown.
    const float width = text_width("Banda 160 m") + style.FramePadding.x * 2.0f + frame_h;
    place(width);
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo("##band", text.c_str())) {
      for (std::size_t i = 0; i < BANDS.size(); ++i) {
        const std::string name(BANDS[i].band_name);
        if (ImGui::Selectable(name.c_str(), i == current) && !act.band) act.band = i;
      }
      ImGui::EndCombo();
    }
    placed(BAND_TIP);
  }
  separator();

  toggles(TogglePlace::BeforeGoToRx);
  act.go_to_rx = button(GO_TO_RX, GO_TO_RX_TIP);
  toggles(TogglePlace::AfterGoToRx);
  act.zoom_out = button(ZOOM_OUT_LABEL, ZOOM_OUT_TIP);
  act.zoom_in = button(ZOOM_IN_LABEL, ZOOM_IN_TIP);
  act.whole_band = button(WHOLE_BAND, WHOLE_BAND_TIP);
  separator();

  {
    const char* closed = label_filter_text(s.label_filter).data();
    // The widest of the closed texts sets the width, so the items after the box stay put when the
    // choice changes.
    float widest = 0.0f;
    for (const LabelFilterItem& i : LABEL_FILTER_ITEMS) {
      widest = std::max(widest, text_width(i.closed.data()));
    }
    const float width = widest + style.FramePadding.x * 2.0f + frame_h;
    place(width);
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo("##labels", closed)) {
      for (const LabelFilterItem& i : LABEL_FILTER_ITEMS) {
        if (ImGui::Selectable(i.item.data(), i.filter == s.label_filter)) {
          act.label_filter = i.filter;
        }
      }
      ImGui::Separator();
      // The check box flips only this copy; act.show599 says that it was clicked. Unlike a
      // Selectable, it leaves the box open.
      bool show = s.show599;
      act.show599 = ImGui::Checkbox(SHOW_599, &show);
      ImGui::EndCombo();
    }
    placed(nullptr);
  }
  act.clear_labels = button(CLEAR_LABELS, CLEAR_LABELS_TIP);
  ImGui::PopStyleVar(2);

  apply_toolbar(app, act, frame);
}

}  // namespace koral
