/*
 * Works out which band a frequency belongs to and moves the receiver or the receive frequency
 * accordingly. A band change shifts the centre and asks the engine for the new one, while a jump
 * to a band start stays within the slice already received. Both write the settings and raise
 * params_changed.
 */
#include "ui/bands.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/band_plan.hpp"
#include "ui/app.hpp"
#include "ui/params.hpp"

namespace koral {

std::size_t current_band(double centre_hz) {
  std::size_t band = 0;
  for (std::size_t i = 1; i < BANDS.size(); ++i) {
    // The rows ascend, so the last start not above the centre wins: 5 MHz passes 3.5 and fails 7,
    // giving row 1.
    if (centre_hz >= BANDS[i].start_khz * 1000.0) band = i;
  }
  return band;
}

void change_band(App& app, std::size_t i, double span, double centre) {
  if (i >= BANDS.size()) return;
  // With a span of 100 kHz, 160 m gives 1,810 + 40 = 1,850 kHz and a lower edge at 1,800; the
  // floor of half a span keeps that edge from falling below 0 Hz.
  const double new_centre = std::max(span / 2.0, BANDS[i].start_khz * 1000.0 + 0.4 * span);
  app.settings.rx_hz = app.settings.rx_hz - centre + new_centre;
  app.settings.lo_hz = new_centre;
  app.view.view_center_hz = app.settings.rx_hz;
  app.engine.set_center(new_centre);
  app.engine.params_changed = true;
  app.status_line = "Banda " + std::string(BANDS[i].band_name);
}

double band_change_centre(const App& app, const FrameInputs& frame) {
  return app.engine.caught_up(frame.starts_taken) ? frame.centre : app.settings.lo_hz;
}

void go_to_band_start(App& app, const FrameInputs& frame) {
  go_to_band_start(app, frame, app.settings.rx_hz);
}

void go_to_band_start(App& app, const FrameInputs& frame, double decide_hz) {
  const double rx = decide_hz;
  std::optional<double> start;
  double s = 0.0;
  bool opens = true;  // the first row opens a band, and so does every row after a band end
  for (const BandSegment& row : BAND_PLAN.table(app.settings.band_plan)) {
    if (opens) s = row.start_khz * 1000.0;
    opens = row.kind == SegmentKind::BandEnd;
    if (opens && s <= rx && rx <= row.start_khz * 1000.0) {
      start = s;
      break;
    }
  }
  if (!start) return;
  // A band that begins below the slice gives lo + 500 Hz, and one that begins above it gives hi.
  app.settings.rx_hz = std::clamp(std::max(*start, frame.lo) + 500.0, frame.lo, frame.hi);
  follow_view(app.view, app.settings, frame.axis_pixels);
  app.engine.params_changed = true;
}

BandChange band_change_offer(const App& app, std::uint64_t starts_taken, bool source_started) {
  if (app.settings.source != Source::Perseus || app.playing_file) return BandChange::FixedCentre;
  // A retune on its way does not matter; a Start on its way may bring another source.
  if (starts_taken < app.engine.last_start_sent || !source_started) {
    return BandChange::PerseusNotRunning;
  }
  return BandChange::Available;
}

}  // namespace koral
