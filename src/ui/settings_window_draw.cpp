/*
 * Draws the settings window with Dear ImGui and gathers what the user asked for in the frame. The
 * controls write into the edit copy, so the live settings stay as they are until "OK". Button
 * presses are noted in a SettingsRequests and carried out once the window has ended. A frame takes
 * over any device lists that have come, draws the row of tabs, then the chosen tab, then the two
 * closing buttons. The tabs lay out their controls in a two-column grid.
 */
#include <imgui.h>
#include <imgui_stdlib.h>

#include <cfloat>
#include <string>

#include "engine/soundcard.hpp"
#include "ui/app.hpp"
#include "ui/colour.hpp"
#include "ui/settings_window.hpp"
#include "ui/widgets.hpp"
#include "ui/windows.hpp"

namespace koral {

namespace {

constexpr const char* RECEIVER_KIND = "Tipo di ricevitore";
constexpr const char* SOURCE_DEMO = "Banda dimostrativa (senza radio)";
constexpr const char* SOURCE_SOUNDCARD = "Ricevitore I/Q su scheda audio (SoftRock e simili)";
constexpr const char* SOURCE_PERSEUS = "Perseus (Microtelecom), collegato via USB";
constexpr const char* RATE = "Frequenza di campionamento";
constexpr const char* PITCH = "Nota CW (pitch), Hz";
constexpr const char* ATTENUATOR = "Attenuatore";
constexpr const char* PRESELECTOR = "Preselettore";
constexpr const char* PREAMP = "Preamplificatore";
constexpr const char* DITHER = "Dither";
constexpr const char* LIBRARY = "Libreria perseususb.dll";
constexpr const char* BROWSE = "Sfoglia\u2026";
constexpr const char* AUTOMATIC_LIBRARY = "Automatica";
constexpr const char* INPUT_DEVICE = "Ingresso segnale (I/Q)";
constexpr const char* OUTPUT_DEVICE = "Uscita audio";
constexpr const char* VOLUME = "Volume";
constexpr const char* CHANNELS = "Canali";
constexpr const char* CHANNELS_IQ = "Sinistro/Destro = I/Q";
constexpr const char* CHANNELS_QI = "= Q/I";
constexpr const char* REFRESH_DEVICES = "Aggiorna elenco schede";
constexpr const char* BAND_PLAN = "Piano di banda";
constexpr const char* CW_ONLY = "Decodifica solo nei segmenti CW";
constexpr const char* MAX_DECODERS = "Numero massimo di decoder";
constexpr const char* AUTOMATIC_DECODERS = "Automatico";
constexpr const char* OPERATOR_CALL = "Nominativo";
constexpr const char* OPERATOR_NAME = "Nome";
constexpr const char* OPERATOR_QTH = "QTH";
constexpr const char* OPERATOR_GRID = "Locatore";
constexpr const char* OK = "OK";
constexpr const char* CANCEL = "Annulla";

constexpr Colour HELP_COLOUR = rgb(160, 160, 160);

constexpr float WINDOW_WIDTH = 440.0f;
constexpr float SOURCE_SPACE = 6.0f;
constexpr float DRAG_WIDTH = 150.0f;
constexpr float SHORT_COMBO_WIDTH = 120.0f;
constexpr float PRESELECTOR_WIDTH = 220.0f;
constexpr float DEVICE_WIDTH = 240.0f;
// Both limits go to DragScalar by address with the type named as Double, so they must stay double,
// like lo_hz.
constexpr double LO_MIN_HZ = 100000.0;
constexpr double LO_MAX_HZ = 60000000.0;
// Change for each pixel of mouse travel: dragging 50 pixels moves the LO by 5 kHz.
constexpr float LO_DRAG_SPEED = 100.0f;
constexpr float PITCH_MIN_HZ = 200.0f;
constexpr float PITCH_MAX_HZ = 1200.0f;
constexpr float PITCH_DRAG_SPEED = 5.0f;
constexpr std::uint64_t DECODERS_MIN = 1;
constexpr std::uint64_t DECODERS_MAX = 400;
constexpr float DECODERS_DRAG_SPEED = 0.25f;

// The label cell of a grid row; the control follows in the next cell.
void grid_label(const char* label) {
  // Needs a table opened by begin_grid, and leaves the cursor in the control cell: the caller
  // draws its control straight after.
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  // Lowers the text to the baseline of framed controls; it has to come before the text it moves.
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(label);
  ImGui::TableNextColumn();
}

template <class T>
void combo(const char* id, const ComboContents<T>& contents, T& value, float width) {
  ImGui::SetNextItemWidth(width);
  // EndCombo may be called only when BeginCombo returned true, hence its place inside the block.
  if (ImGui::BeginCombo(id, contents.closed.c_str())) {
    for (const ComboItem<T>& item : contents.items) {
      // The closed text was made before this choice, so the box shows the new value from the next
      // frame.
      if (ImGui::Selectable(item.text.c_str(), item.value == value)) value = item.value;
    }
    ImGui::EndCombo();
  }
}

bool begin_grid(const char* id) {
  // On false no table was begun, and the caller must then skip both the rows and EndTable.
  if (!ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit)) return false;
  ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
  ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);
  return true;
}

void radio_tab(App& app, SettingsRequests& req) {
  Settings& e = app.settings_dialog.settings_edit;
  ImGui::TextUnformatted(RECEIVER_KIND);
  if (ImGui::RadioButton(SOURCE_DEMO, e.source == Source::Demo)) e.source = Source::Demo;
  if (ImGui::RadioButton(SOURCE_SOUNDCARD, e.source == Source::Soundcard)) {
    e.source = Source::Soundcard;
  }
  if (ImGui::RadioButton(SOURCE_PERSEUS, e.source == Source::Perseus)) e.source = Source::Perseus;
  ImGui::Dummy(ImVec2(0.0f, SOURCE_SPACE));

  // Read after the radio buttons, so the rows below follow a new choice in the same frame.
  const bool perseus = e.source == Source::Perseus;
  // Runs before the rate combo is built, so that its closed text and marked item come from the
  // list offered. Passing from the Perseus at 125000 to the sound card gives 96000, and switching
  // back does not bring 125000 back.
  keep_rate_in_list(e);
  // Filled inside the grid but drawn after it; it stays empty for the other sources, which have no
  // library row.
  std::optional<LibraryRow> library;
  if (begin_grid("##radio")) {
    grid_label(lo_label(perseus).data());
    ImGui::SetNextItemWidth(DRAG_WIDTH);
    // AlwaysClamp holds typed values to the limits as well, not just dragged ones.
    ImGui::DragScalar("##lo", ImGuiDataType_Double, &e.lo_hz, LO_DRAG_SPEED, &LO_MIN_HZ, &LO_MAX_HZ,
                      "%.0f", ImGuiSliderFlags_AlwaysClamp);
    grid_label(RATE);
    combo("##rate", rate_combo(e.sample_rate, perseus), e.sample_rate, SHORT_COMBO_WIDTH);
    grid_label(PITCH);
    ImGui::SetNextItemWidth(DRAG_WIDTH);
    ImGui::DragFloat("##pitch", &e.pitch, PITCH_DRAG_SPEED, PITCH_MIN_HZ, PITCH_MAX_HZ, "%.0f",
                     ImGuiSliderFlags_AlwaysClamp);
    if (perseus) {
      grid_label(ATTENUATOR);
      combo("##patt", attenuator_combo(e.perseus_atten_db), e.perseus_atten_db, SHORT_COMBO_WIDTH);
      grid_label(PRESELECTOR);
      combo("##ppre", preselector_combo(e.perseus_presel), e.perseus_presel, PRESELECTOR_WIDTH);
      // The empty label keeps the two check boxes in the control column.
      grid_label("");
      ImGui::Checkbox(PREAMP, &e.perseus_preamp);
      ImGui::SameLine();
      ImGui::Checkbox(DITHER, &e.perseus_dither);
      grid_label(LIBRARY);
      // The automatic choice is looked up only while no path is chosen, which spares the file
      // search when its result would not be shown.
      library =
          library_row(e.perseus_dll, e.perseus_dll.empty() ? found_perseus_dll(app.settings_dialog)
                                                           : std::nullopt);
      // The press is just noted here; the file dialog opens after the window has ended.
      req.browse_dll = ImGui::Button(BROWSE);
      if (library->automatic_button) {
        ImGui::SameLine();
        // An empty path means the automatic choice. The text made above still shows the old path
        // for the rest of this frame.
        if (ImGui::Button(AUTOMATIC_LIBRARY)) e.perseus_dll.clear();
      }
    }
    ImGui::EndTable();
  }
  // The library's path under its row, with the window's whole width: beside the label and the
  // buttons it had room for a few characters a line.
  if (library) ImGui::TextWrapped("%s", library->text.c_str());
  ImGui::PushStyleColor(ImGuiCol_Text, HELP_COLOUR);
  // Zero wraps at the right edge of the window's content; the push needs its pop below, as the
  // colour does.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(radio_help_text(perseus).data());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

void audio_tab(App& app, const DeviceLists& lists, SettingsRequests& req) {
  Settings& e = app.settings_dialog.settings_edit;
  if (begin_grid("##audio")) {
    grid_label(INPUT_DEVICE);
    combo("##indev", device_combo(e.input_device, lists.inputs, DEFAULT_INPUT), e.input_device,
          DEVICE_WIDTH);
    grid_label(OUTPUT_DEVICE);
    combo("##outdev", device_combo(e.output_device, lists.outputs, DEFAULT_OUTPUT), e.output_device,
          DEVICE_WIDTH);
    grid_label(VOLUME);
    ImGui::SetNextItemWidth(DEVICE_WIDTH);
    ImGui::SliderFloat("##volume", &e.volume, 0.0f, 1.0f, "%.2f", ImGuiSliderFlags_AlwaysClamp);
    grid_label(CHANNELS);
    // Two buttons over one flag: each shows as set for its own value, so exactly one is marked.
    if (ImGui::RadioButton(CHANNELS_IQ, !e.iq_swap)) e.iq_swap = false;
    ImGui::SameLine();
    if (ImGui::RadioButton(CHANNELS_QI, e.iq_swap)) e.iq_swap = true;
    ImGui::EndTable();
  }
  // Stands outside the grid, so it is drawn even when the table is not.
  req.refresh = ImGui::Button(REFRESH_DEVICES);
}

void various_tab(App& app) {
  Settings& e = app.settings_dialog.settings_edit;
  // Nothing follows the grid in this tab, so it can simply leave.
  if (!begin_grid("##various")) return;
  grid_label(BAND_PLAN);
  combo("##plan", band_plan_combo(e.band_plan), e.band_plan, SHORT_COMBO_WIDTH + 20.0f);
  grid_label("");
  ImGui::Checkbox(CW_ONLY, &e.cw_only);
  grid_label(MAX_DECODERS);
  ImGui::Checkbox(AUTOMATIC_DECODERS, &e.adaptive_decoders);
  ImGui::SameLine();
  // With the automatic choice on, the number stays visible and keeps its value but cannot be
  // edited.
  ImGui::BeginDisabled(e.adaptive_decoders);
  ImGui::SetNextItemWidth(SHORT_COMBO_WIDTH);
  whole_number_drag("##maxdec", e.max_decoders, DECODERS_MIN, DECODERS_MAX, DECODERS_DRAG_SPEED);
  ImGui::EndDisabled();
  ImGui::EndTable();
}

void operator_tab(App& app) {
  Settings& e = app.settings_dialog.settings_edit;
  if (!begin_grid("##operator")) return;
  const auto field = [](const char* label, const char* id, std::string& text) {
    grid_label(label);
    ImGui::SetNextItemWidth(DEVICE_WIDTH);
    // The std::string form from imgui_stdlib resizes the text as it is typed, so no length limit
    // is set here.
    ImGui::InputText(id, &text);
  };
  field(OPERATOR_CALL, "##call", e.call);
  field(OPERATOR_NAME, "##name", e.name);
  field(OPERATOR_QTH, "##qth", e.qth);
  field(OPERATOR_GRID, "##grid", e.grid);
  ImGui::EndTable();
}

}  // namespace

void settings_window(App& app, const FrameInputs& /*frame*/) {
  // Comes before the copy below, so lists that have just arrived show in this very frame.
  take_found_devices(app.settings_dialog);
  // The names as they were at the start of the frame: a refresh shows from the next one.
  const DeviceLists lists = app.settings_dialog.device_lists.value_or(DeviceLists{});
  SettingsRequests req;
  // Equal lower and upper widths fix the width, while the height is left free to follow the chosen
  // tab.
  ImGui::SetNextWindowSizeConstraints(ImVec2(WINDOW_WIDTH, 0.0f), ImVec2(WINDOW_WIDTH, FLT_MAX));
  // Must precede Begin, as it acts on the next window begun. The flag is cleared at once: left
  // set, it would take the focus back on the following frames.
  if (app.windows.settings_to_front) ImGui::SetNextWindowFocus();
  app.windows.settings_to_front = false;
  // The close button clears req.open. When Begin returns false the contents are skipped and the
  // requests keep their defaults, so nothing is applied.
  if (ImGui::Begin(std::string(SETTINGS_TITLE).c_str(), &req.open,
                   ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                       ImGuiWindowFlags_NoCollapse)) {
    for (std::size_t i = 0; i < SETTINGS_TABS.size(); ++i) {
      if (i > 0) ImGui::SameLine();
      const std::string_view name = SETTINGS_TABS[i];
      // The explicit size limits the tab to its text; by default a Selectable takes the remaining
      // width, leaving no room for the next on the line.
      if (ImGui::Selectable(name.data(), app.settings_dialog.settings_tab == i, 0,
                            ImGui::CalcTextSize(name.data()))) {
        app.settings_dialog.settings_tab = i;
      }
    }
    ImGui::Separator();
    // Comes after the row of tabs, so a click shows the new tab without a frame's delay.
    switch (app.settings_dialog.settings_tab) {
      case 0:
        radio_tab(app, req);
        break;
      case 1:
        audio_tab(app, lists, req);
        break;
      case 2:
        various_tab(app);
        break;
      case 3:
        operator_tab(app);
        break;
      default:
        break;
    }
    ImGui::Separator();
    req.ok = ImGui::Button(OK);
    ImGui::SameLine();
    req.cancel = ImGui::Button(CANCEL);
  }
  // Needed whatever Begin returned, so it stands outside the block.
  ImGui::End();
  // Browsing opens a file dialog and "OK" replaces the live settings, so both wait until the
  // widgets are done with them.
  apply_settings_requests(app, req);
}

}  // namespace koral
