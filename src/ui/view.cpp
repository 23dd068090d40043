/*
 * Keeps the waterfall view's centre and zoom in step with the received slice and the receive
 * frequency. The zoom is bounded before the centre, because the room left to the centre depends on
 * it. Changes of zoom end in clamp_view once the engine has caught up, while follow_view and
 * go_to_rx move the centre alone.
 */
#include "ui/view.hpp"

#include <algorithm>

#include "app/settings.hpp"

namespace koral {

float axis_pixels(std::optional<float> measured_central_height, float content_height) {
  if (measured_central_height) return *measured_central_height;
  return std::max(content_height - 190.0f, 200.0f);
}

void bound_zoom(double& hz_per_px, double span, float pixels) {
  const double p = std::max(static_cast<double>(pixels), 50.0);
  // With a span of 96000 Hz and 800 points the limit is 120 Hz per point. It never falls below 1,
  // even for a slice narrower than the view.
  const double upper = std::max(span / p, 1.0);
  hz_per_px = std::min(upper, std::max(hz_per_px, 1.0));
}

void bound_zoom(View& view, double span, float pixels) {
  bound_zoom(view.view_hz_per_px, span, pixels);
}

void clamp_view(double& view_center_hz, double& hz_per_px, double span, double centre,
                float pixels) {
  bound_zoom(hz_per_px, span, pixels);
  const double p = std::max(static_cast<double>(pixels), 50.0);
  const double half = hz_per_px * p * 0.5;
  const double low = centre - span * 0.5 + half;
  const double high = centre + span * 0.5 - half;
  // At 60 Hz per point, 800 points show 48000 Hz of a 96000 Hz slice, so the centre may lie up to
  // 24000 Hz either side of the slice's. A view as wide as the slice or wider leaves no such room
  // and is centred.
  if (low >= high) {
    view_center_hz = centre;
  } else {
    view_center_hz = std::min(high, std::max(low, view_center_hz));
  }
}

void clamp_view(View& view, double span, double centre, float pixels) {
  clamp_view(view.view_center_hz, view.view_hz_per_px, span, centre, pixels);
}

void follow_view(View& view, const Settings& settings, float axis_pixels) {
  const double rx = settings.rx_hz;
  if (settings.follow_rx) {
    view.view_center_hz = rx;
    return;
  }
  const double half = static_cast<double>(axis_pixels) * view.view_hz_per_px * 0.5;
  const double margin = 0.1 * half;
  // 800 points at 15 Hz give a half of 6000 and a margin of 600: a receive frequency more than
  // 5400 Hz from the centre recentres the view.
  if (rx > view.view_center_hz + half - margin || rx < view.view_center_hz - half + margin) {
    view.view_center_hz = rx;
  }
}

bool tune_to(Settings& settings, View& view, double f, const FrameInputs& frame) {
  const double before = settings.rx_hz;
  settings.rx_hz = std::clamp(f, frame.lo, frame.hi);
  follow_view(view, settings, frame.axis_pixels);
  // Compared after the clamp, so a step against the slice's edge counts as no move.
  return settings.rx_hz != before;
}

void zoom_view(View& view, double factor, const FrameInputs& frame, bool caught_up) {
  const double upper = frame.span / std::max(static_cast<double>(frame.axis_pixels), 50.0);
  view.view_hz_per_px = std::min(upper, std::max(1.0, view.view_hz_per_px * factor));
  // While a start is on its way the slice is the old one; the panel clamps once the new one is
  // published.
  if (caught_up) clamp_view(view, frame.span, frame.centre, frame.axis_pixels);
}

void show_whole_band(View& view, const FrameInputs& frame, bool caught_up) {
  view.view_hz_per_px = WHOLE_BAND_HZ_PER_PX;
  view.view_center_hz = frame.centre;
  if (caught_up) {
    clamp_view(view, frame.span, frame.centre, frame.axis_pixels);
  } else {
    bound_zoom(view, frame.span, frame.axis_pixels);
  }
}

void go_to_rx(View& view, const Settings& settings) { view.view_center_hz = settings.rx_hz; }

}  // namespace koral
