/*
 * Turns pointer input over the panel into changes of the view, the receive frequency and the
 * filter width. PanelGeometry tells the area under a point and converts between positions and
 * frequencies, and each step returns or does nothing outside the areas it serves. Hover and wheel
 * go by the area under the pointer now, drags by the area where the press began. app.drag_mode
 * carries a drag from frame to frame. Changes of receive frequency or filter width are followed by
 * push_params; view changes are not.
 */
#include "ui/mouse.hpp"

#include <algorithm>
#include <cmath>

#include "ui/app.hpp"
#include "ui/params.hpp"
#include "ui/view.hpp"

namespace koral {

namespace {

constexpr double ZOOM_WHEEL_POINTS = 200.0;
constexpr double FILTER_WHEEL_POINTS = 400.0;
constexpr double SNAP_MIN_HZ = 30.0;
constexpr double SNAP_POINTS = 4.0;
constexpr float EDGE_GRIP = 2.0f;      // points beyond the passband's half height
constexpr float EDGE_MIN_HALF = 4.0f;  // points: the marker's half height at least
constexpr float MARKER_WIDTH = 22.0f;  // the passband marker and receive line on the scale
constexpr double EDGE_MIN_HALF_HZ = 10.0;

// With bounds in order, a NaN comes out as the lower one, because the comparison inside std::max
// fails.
double clamp_to_slice(double f, const Slice& s) { return std::min(s.hi, std::max(s.lo, f)); }

void tune_exactly(App& app, double f, const Slice& s) {
  app.settings.rx_hz = clamp_to_slice(f, s);
  push_params(app);
}

}  // namespace

// Where areas share a point, the first in this order wins.
PanelArea area_at(const PanelGeometry& g, Point p) {
  if (g.waterfall().contains(p)) return PanelArea::Waterfall;
  if (g.labels().contains(p)) return PanelArea::Labels;
  if (g.scale().contains(p)) return PanelArea::Scale;
  if (g.strip().contains(p)) return PanelArea::Strip;
  return PanelArea::None;
}

// Exponential, so opposite movements cancel: 200 points give a factor of about 2.718, and -200 its
// reciprocal.
double wheel_zoom(float dy_points) {
  return std::exp(static_cast<double>(dy_points) / ZOOM_WHEEL_POINTS);
}

float filter_by_wheel(float filter_bw, double delta) {
  // A delta of 40 gives 1.1. Limiting the factor keeps one event between half and double; without
  // it, a delta of -500 would make the width negative.
  const double factor = std::clamp(1.0 + delta / FILTER_WHEEL_POINTS, 0.5, 2.0);
  return static_cast<float>(std::clamp(static_cast<double>(filter_bw) * factor,
                                       static_cast<double>(FILTER_MIN_BW),
                                       static_cast<double>(FILTER_MAX_BW)));
}

// The distance is half the width: 30 pixels at 5 Hz each give 150 Hz, thus a 300 Hz filter before
// the limits. Near the centre the half stays at 10 Hz.
float filter_from_edge(float distance, double hz_per_px) {
  const double half = std::max(static_cast<double>(distance) * hz_per_px, EDGE_MIN_HALF_HZ);
  return static_cast<float>(std::clamp(2.0 * half, static_cast<double>(FILTER_MIN_BW),
                                       static_cast<double>(FILTER_MAX_BW)));
}

// Returns f itself when no station is near enough. The tolerance grows as the view zooms out: 30
// Hz at 5 Hz per pixel, 80 Hz at 20. The comparison is strict, so of two equally near stations the
// first listed wins, and the list need not be sorted.
double snap_target(std::span<const DecoderSnapshot> decoders, double f, double hz_per_px) {
  const double tolerance = std::max(SNAP_POINTS * hz_per_px, SNAP_MIN_HZ);
  double target = f;
  double nearest = tolerance;
  for (const DecoderSnapshot& d : decoders) {
    const double distance = std::fabs(d.freq_hz - f);
    if (distance < nearest) {
      nearest = distance;
      target = d.freq_hz;
    }
  }
  return target;
}

void hover_step(App& app, const PanelGeometry& g, const PointerInput& in) {
  // Cleared first, so no old frequency remains once the pointer leaves the axis.
  app.hover_hz.reset();
  if (in.hover && on_axis(area_at(g, *in.hover))) app.hover_hz = g.f_of(in.hover->y);
}

void wheel_step(App& app, const PanelGeometry& g, const PointerInput& in, bool may_clamp) {
  if (!in.hover) return;
  const PanelArea area = area_at(g, *in.hover);
  const double span = g.slice.span;
  const double h = static_cast<double>(g.height());
  if (on_axis(area) && in.zoom != 1.0) {
    // The widest zoom fits the whole span into the panel; the floor of 50 keeps the division sound
    // for a tiny or zero height. This limit is applied last and wins over the 1 Hz minimum.
    const double upper = span / std::max(h, 50.0);
    const double fp = g.f_of(in.hover->y);
    const double zoom = std::min(upper, std::max(1.0, app.view_hz_per_px / in.zoom));
    // Keeps the frequency under the pointer in place: going from 100 to 50 Hz per pixel, a centre
    // 4000 Hz away ends 2000 Hz away, 40 pixels in both cases. It needs the old scale, so it must
    // come before the next assignment.
    app.view_center_hz = fp + (app.view_center_hz - fp) * zoom / app.view_hz_per_px;
    app.view_hz_per_px = zoom;
    if (may_clamp) clamp_view(app, span, g.slice.centre, g.height());
    return;
  }
  if (area == PanelArea::Scale && in.dy != 0.0f) {
    app.settings.filter_bw = filter_by_wheel(app.settings.filter_bw, in.dy);
    push_params(app);
    return;
  }
  if ((area == PanelArea::Waterfall || area == PanelArea::Labels) &&
      (in.dx != 0.0f || in.dy != 0.0f)) {
    if (in.ctrl) return;  // Ctrl turns the wheel into the zoom above
    if (in.shift) {
      // Both axes are added because some platforms turn the wheel's movement sideways while Shift
      // is held.
      app.settings.filter_bw =
          filter_by_wheel(app.settings.filter_bw, static_cast<double>(in.dy + in.dx));
      push_params(app);
      return;
    }
    app.view_center_hz += static_cast<double>(in.dy) * app.view_hz_per_px;
    return;
  }
  if (area == PanelArea::Strip && in.dy != 0.0f) {
    app.view_center_hz += static_cast<double>(in.dy) * span / h;
  }
}

void drag_step(App& app, const PanelGeometry& g, const PointerInput& in) {
  const bool axis_drag = in.dragging && on_axis(in.press_area);
  const float y_rx = g.y_of(app.settings.rx_hz);
  // The movement within the toolkit's drag threshold belongs to the drag, or the grabbed
  // frequency would slip away from the pointer.
  const float moved = app.drag_mode ? in.drag_dy : in.drag_total_dy;
  // The mode is chosen once, in the drag's first frame, so a scroll that passes over the marker
  // does not become a resize. The movement above must be read before this, since it recognises
  // that frame by the empty mode.
  if (axis_drag && !app.drag_mode) {
    app.drag_mode = DragMode::Scroll;
    if (in.press_area == PanelArea::Scale && in.press) {
      // At 10 Hz per pixel a 500 Hz filter gives 25 + 2 = 27 points, a 50 Hz one 4 + 2 = 6. A
      // press anywhere within this distance grabs the filter, not just one on its edge.
      const float reach =
          std::max(static_cast<float>(app.settings.filter_bw / 2.0f / app.view_hz_per_px),
                   EDGE_MIN_HALF) +
          EDGE_GRIP;
      if (std::fabs(in.press->y - y_rx) <= reach && in.press->x < g.wr() + MARKER_WIDTH) {
        app.drag_mode = DragMode::FilterEdge;
      }
    }
  }
  if (!axis_drag) {
    app.drag_mode.reset();
    return;
  }
  // An axis drag has had its mode set above, so the optional holds a value here.
  switch (*app.drag_mode) {
    case DragMode::Scroll:
      if (moved != 0.0f) app.view_center_hz += static_cast<double>(moved) * app.view_hz_per_px;
      break;
    case DragMode::FilterEdge:
      if (in.press_area == PanelArea::Scale && in.pointer) {
        // Uses the pointer's present distance rather than summed movement, so either side of the
        // receive line works alike.
        app.settings.filter_bw =
            filter_from_edge(std::fabs(in.pointer->y - y_rx), app.view_hz_per_px);
        push_params(app);
      }
      break;
  }
}

void waterfall_click(App& app, const PanelGeometry& g, const PointerInput& in,
                     std::span<const DecoderSnapshot> decoders) {
  if (!in.clicked_on(PanelArea::Waterfall) || !in.pointer) return;
  if (app.settings.rx_locked) {
    app.status_line = RX_LOCKED_MESSAGE;
    return;
  }
  tune_exactly(app, snap_target(decoders, g.f_of(in.pointer->y), app.view_hz_per_px), g.slice);
}

void off_view_click(App& app, const PointerInput& in, const Rect& marker_box) {
  // Only the view moves to the receive frequency, so the lock is not consulted.
  if (in.clicked_on(PanelArea::Scale) && in.pointer && marker_box.contains(*in.pointer)) {
    app.view_center_hz = app.settings.rx_hz;
  }
}

void label_column_click(App& app, const PanelGeometry& g, const PointerInput& in,
                        std::optional<double> hit) {
  if (!in.clicked_on(PanelArea::Labels) || !in.pointer) return;
  if (hit) {
    tune_exactly(app, *hit, g.slice);  // a station tunes even with the receive frequency locked
  } else if (!app.settings.rx_locked) {
    // Beside the labels the pointer's own frequency is taken, without snapping to a station; with
    // the lock on, nothing happens and no message appears.
    tune_exactly(app, g.f_of(in.pointer->y), g.slice);
  }
}

void strip_step(App& app, const PanelGeometry& g, const PointerInput& in) {
  // The press decides, so a drag begun in the strip goes on moving the view after the pointer has
  // left it.
  if (in.press_area != PanelArea::Strip || !in.pointer) return;
  if (in.clicked || in.dragging) app.view_center_hz = g.fs(in.pointer->y);
  if (in.double_clicked && !app.settings.rx_locked) tune_exactly(app, g.fs(in.pointer->y), g.slice);
}

}  // namespace koral
