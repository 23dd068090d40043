/*
 * Reduces the key presses of a frame to flags and then acts on them. Repeats of a key fold into
 * one flag, so apply_shortcut_keys makes at most one step per key and frame. The steps run in a
 * fixed order on the same App: filter width, band, tuning, then the view, so a view step works on
 * what the tuning left. Ctrl switches the up and down arrows from stations to the filter, and the
 * page keys from 1 kHz steps to bands.
 */
#include "ui/keys.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "ui/app.hpp"
#include "ui/bands.hpp"
#include "ui/call_windows.hpp"
#include "ui/params.hpp"

namespace koral {

namespace {

// Stations this close count as the one already tuned, so the arrows do not stick to it: at 7020000
// Hz, Up passes over 7020010 and takes 7020030.
constexpr double STATION_GUARD_HZ = 15.0;
constexpr double PAGE_STEP_HZ = 1000.0;

}  // namespace

ShortcutKeys shortcut_keys_from(std::span<const KeyPress> presses, bool ctrl_held) {
  ShortcutKeys k;
  k.ctrl = ctrl_held;
  bool f = false;
  for (const KeyPress& p : presses) {
    k.ctrl = k.ctrl || p.ctrl;
    switch (p.key) {
      case ShellKey::Up: k.up = true; break;
      case ShellKey::Down: k.down = true; break;
      case ShellKey::PageUp: k.page_up = true; break;
      case ShellKey::PageDown: k.page_down = true; break;
      case ShellKey::End: k.end = true; break;
      case ShellKey::Home: k.home = true; break;
      case ShellKey::Left: k.left = true; break;
      case ShellKey::Right: k.right = true; break;
      // F needs Ctrl on its own press or held now; Ctrl that came only with another key of the
      // frame does not count.
      case ShellKey::F: f = f || p.ctrl || ctrl_held; break;
      case ShellKey::Plus:
      case ShellKey::Equals: k.zoom_in = true; break;
      case ShellKey::Minus: k.zoom_out = true; break;
      case ShellKey::Escape: break;  // no shortcut: it closes menus
    }
  }
  k.ctrl_f = k.ctrl && f;
  return k;
}

bool escape_pressed(std::span<const KeyPress> presses) {
  return std::any_of(presses.begin(), presses.end(),
                     [](const KeyPress& p) { return p.key == ShellKey::Escape; });
}

void apply_shortcut_keys(App& app, const ShortcutKeys& keys,
                         const std::vector<DecoderSnapshot>& decoders, const FrameInputs& frame,
                         std::uint64_t starts_taken, bool source_started) {
  // Read once, so each tuning step starts from the same frequency: Up together with PgUp asks last
  // for s + 1000 Hz, not for 1000 Hz above the station.
  const double s = app.settings.rx_hz;
  const auto tune = [&](double f) {
    // The |= keeps a mark set earlier, such as by the filter keys, when this tuning returns false.
    app.engine.params_changed |= tune_to(app.settings, app.view, f, frame);
  };

  if (keys.ctrl && (keys.up || keys.down)) {
    // The factors are reciprocal (1 / 1.12), so one step up and one down restore the width unless
    // a limit cut it.
    const float factor = keys.up ? 1.12f : 0.89285713f;
    app.settings.filter_bw =
        std::clamp(app.settings.filter_bw * factor, FILTER_MIN_BW, FILTER_MAX_BW);
    app.engine.params_changed = true;
  }
  if (keys.ctrl && (keys.page_up || keys.page_down)) {
    switch (band_change_offer(app, starts_taken, source_started)) {
      case BandChange::Available: {
        const double centre = band_change_centre(app, frame);
        const std::size_t i = current_band(centre);
        // The result stays within 0 to 8: from band 3 the keys lead to 4 or 2, while 8 upwards and
        // 0 downwards give the same band again.
        const std::size_t to = keys.page_up ? std::min<std::size_t>(i, 7) + 1 : (i == 0 ? 0 : i - 1);
        change_band(app, to, frame.span, centre);
        break;
      }
      case BandChange::FixedCentre:
        app.status_line = BAND_CHANGE_FIXED_CENTRE;
        break;
      case BandChange::PerseusNotRunning:
        app.status_line = BAND_CHANGE_PERSEUS_NOT_RUNNING;
        break;
    }
  }
  if (!keys.ctrl && keys.up) {
    // The snapshots are sorted by frequency: the first one beyond the guard is the nearest.
    const auto above = std::find_if(decoders.begin(), decoders.end(), [&](const DecoderSnapshot& d) {
      return d.freq_hz > s + STATION_GUARD_HZ;
    });
    if (above != decoders.end()) tune(above->freq_hz);
  }
  if (!keys.ctrl && keys.down && !keys.up) {
    // Searched from the high end, so the first hit is the nearest station below.
    const auto below =
        std::find_if(decoders.rbegin(), decoders.rend(),
                     [&](const DecoderSnapshot& d) { return d.freq_hz < s - STATION_GUARD_HZ; });
    if (below != decoders.rend()) tune(below->freq_hz);
  }
  if (!keys.ctrl && (keys.page_up || keys.page_down)) {
    tune(keys.page_up ? s + PAGE_STEP_HZ : s - PAGE_STEP_HZ);
  }
  if (keys.end) go_to_band_start(app, frame, s);
  if (keys.home) go_to_rx(app.view, app.settings);
  if (keys.left || keys.right) {
    const double quarter = static_cast<double>(frame.axis_pixels) * app.view.view_hz_per_px * 0.25;
    app.view.view_center_hz += keys.right ? quarter : -quarter;
  }
  const bool caught_up = app.engine.caught_up(frame.starts_taken);
  if (keys.zoom_in) zoom_view(app.view, ZOOM_IN, frame, caught_up);
  if (keys.zoom_out) zoom_view(app.view, ZOOM_OUT, frame, caught_up);
  if (keys.ctrl_f) open_tune_box(app);
}

}  // namespace koral
