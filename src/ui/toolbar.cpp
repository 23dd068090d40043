/*
 * Carries out what the user did on the toolbar and supplies the texts that depend on the state.
 * The drawing collects one frame's clicks in a ToolbarActions, and apply_toolbar turns them into
 * changes of the settings, the view, the windows and the engine. toggled builds such a set for a
 * single switch, so that it can be flipped by the same path without the toolbar's widgets.
 */
#include "ui/toolbar.hpp"

#include <algorithm>

#include "ui/app.hpp"
#include "ui/bands.hpp"
#include "ui/params.hpp"
#include "ui/settings_window.hpp"
#include "ui/theme.hpp"

namespace koral {

namespace {

constexpr const char* START = "Avvia";
constexpr const char* STOP = "Ferma";

}  // namespace

// Searches by member pointer; a setting without a row gives the table's size, which a caller must
// test before indexing.
std::size_t toolbar_toggle(bool Settings::*setting) {
  for (std::size_t i = 0; i < TOOLBAR_TOGGLES.size(); ++i) {
    if (TOOLBAR_TOGGLES[i].setting == setting) return i;
  }
  return TOOLBAR_TOGGLES.size();
}

ToolbarActions toggled(bool Settings::*setting) {
  ToolbarActions a;
  if (const std::size_t i = toolbar_toggle(setting); i < a.toggled.size()) a.toggled[i] = true;
  return a;
}

std::string_view start_stop_text(bool running) { return running ? STOP : START; }

std::string band_box_text(double centre_hz) {
  return "Banda " + std::string(BANDS[current_band(centre_hz)].band_name);
}

std::string_view label_filter_text(LabelFilter filter) {
  for (const LabelFilterItem& i : LABEL_FILTER_ITEMS) {
    if (i.filter == filter) return i.closed;
  }
  return LABEL_FILTER_ITEMS[0].closed;
}

void step_rx(App& app, double d, const FrameInputs& frame) {
  // The flag is or-ed in: a step stopped at the slice's edge must not clear a change already
  // waiting for the engine.
  app.engine.params_changed |= tune_to(app.settings, app.view, app.settings.rx_hz + d, frame);
}

void apply_toolbar(App& app, const ToolbarActions& a, const FrameInputs& frame) {
  Settings& s = app.settings;
  bool engine_changed = false;
  if (a.start_stop) {
    app.running = !app.running;
    app.engine.params_changed = true;
  }
  for (std::size_t i = 0; i < TOOLBAR_TOGGLES.size(); ++i) {
    if (!a.toggled[i]) continue;
    const ToolbarToggle& t = TOOLBAR_TOGGLES[i];
    s.*t.setting = !(s.*t.setting);
    engine_changed = engine_changed || t.reaches_engine;
    // The setting is flipped first because apply_theme reads it.
    if (t.setting == &Settings::dark_mode) apply_theme(app);
  }
  if (a.recorder) app.windows.recorder_open = true;
  if (a.call_list) app.windows.call_list_open = true;
  if (a.settings) open_settings_dialog(app);
  if (a.band_start) go_to_band_start(app, frame);
  if (a.step_up) step_rx(app, RX_STEP_HZ, frame);
  if (a.step_down) step_rx(app, -RX_STEP_HZ, frame);
  if (a.filter_bw && *a.filter_bw != s.filter_bw) {
    s.filter_bw = std::clamp(*a.filter_bw, FILTER_MIN_BW, FILTER_MAX_BW);
    engine_changed = true;
  }
  if (a.band &&
      band_change_offer(app, frame.starts_taken, frame.source_started) == BandChange::Available) {
    change_band(app, *a.band, frame.span, band_change_centre(app, frame));
  }
  // Read after the band change, so the zoom steps go by the engine's state as that left it.
  const bool caught_up = app.engine.caught_up(frame.starts_taken);
  if (a.go_to_rx) go_to_rx(app.view, s);
  if (a.zoom_out) zoom_view(app.view, ZOOM_OUT, frame, caught_up);
  if (a.zoom_in) zoom_view(app.view, ZOOM_IN, frame, caught_up);
  if (a.whole_band) show_whole_band(app.view, frame, caught_up);
  if (a.label_filter) s.label_filter = *a.label_filter;
  if (a.show599) s.show599 = !s.show599;
  if (a.clear_labels) app.engine.send(cmd::ClearLabels{});
  // Raised but not lowered here: start/stop or a step may have set the flag already.
  if (engine_changed) app.engine.params_changed = true;
}

}  // namespace koral
