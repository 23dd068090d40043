/*
 * Decides what the mouse changes in the panel, working on a `CentralEdit` and plain layouts
 * without calling the toolkit. `settle_view` prepares the view before the pointer is read;
 * `central_step` then applies hover, wheel, drag and the clicks in that order. Wheel and drag can
 * move the view, so the layout is derived again after each, and later steps turn positions into
 * frequencies with the view as it then stands. Changes to the receive frequency or filter raise
 * `params_changed`, while pure view changes do not.
 */
#include "ui/central/input.hpp"

#include <algorithm>
#include <cmath>

#include "ui/central/look.hpp"
#include "ui/central/scale.hpp"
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
constexpr double EDGE_MIN_HALF_HZ = 10.0;

// Should `lo` ever exceed `hi`, this order of min and max still gives a defined result, `hi`.
double clamp_to_slice(double f, const Slice& s) { return std::min(s.hi, std::max(s.lo, f)); }

// Does not look at the receive lock; callers decide whether it applies.
void tune_exactly(CentralEdit& e, double f, const Slice& s) {
  e.rx_hz = clamp_to_slice(f, s);
  e.params_changed = true;
}

// Stores the width unchecked: pass a value already limited, as `filter_by_wheel` and
// `filter_from_edge` return.
void set_filter(CentralEdit& e, float filter_bw) {
  e.filter_bw = filter_bw;
  e.params_changed = true;
}

// Until the caller has caught up, the zoom is bounded but the view's centre is left alone.
void keep_in_slice(CentralEdit& e, const Slice& slice, bool caught_up, float panel_height) {
  if (caught_up) {
    clamp_view(e.view_center_hz, e.hz_per_px, slice.span, slice.centre, panel_height);
  } else {
    bound_zoom(e.hz_per_px, slice.span, panel_height);
  }
}

}  // namespace

// Where areas share a point, the earlier test wins.
PanelArea area_at(const CentralLayout& g, Point p) {
  if (g.waterfall.contains(p)) return PanelArea::Waterfall;
  if (g.labels.contains(p)) return PanelArea::Labels;
  if (g.scale.contains(p)) return PanelArea::Scale;
  if (g.strip.contains(p)) return PanelArea::Strip;
  return PanelArea::None;
}

// An exponential makes opposite turns cancel: 200 points give a factor of about 2.72, -200 its
// inverse, and 0 gives exactly 1, which `wheel_step` reads as no zoom.
double wheel_zoom(float dy_points) {
  return std::exp(static_cast<double>(dy_points) / ZOOM_WHEEL_POINTS);
}

// 40 points give a factor of 1.1, so 500 Hz becomes 550 Hz within the filter limits. The factor is
// held between 0.5 and 2, so a large negative delta cannot turn the width negative.
float filter_by_wheel(float filter_bw, double delta) {
  const double factor = std::clamp(1.0 + delta / FILTER_WHEEL_POINTS, 0.5, 2.0);
  return static_cast<float>(std::clamp(static_cast<double>(filter_bw) * factor,
                                       static_cast<double>(FILTER_MIN_BW),
                                       static_cast<double>(FILTER_MAX_BW)));
}

// The passband is symmetric, so the distance to one edge is doubled: 25 points at 4 Hz per point
// give 200 Hz, before the filter limits.
float filter_from_edge(float distance, double hz_per_px) {
  const double half = std::max(static_cast<double>(distance) * hz_per_px, EDGE_MIN_HALF_HZ);
  return static_cast<float>(std::clamp(2.0 * half, static_cast<double>(FILTER_MIN_BW),
                                       static_cast<double>(FILTER_MAX_BW)));
}

// The tolerance is 4 points but at least 30 Hz: 30 Hz at 5 Hz per point, 40 Hz at 10. A decoder
// exactly at the tolerance is not taken, the first of two equally near ones wins, and with none
// near `f` comes back unchanged.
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

// Centres on the receive frequency once, when rows exist and the caller has caught up;
// `view_centred` then keeps later frames from undoing the user's scrolling.
void settle_view(CentralEdit& e, const Slice& slice, bool has_rows, bool caught_up,
                 float panel_height) {
  if (caught_up && has_rows && !e.view_centred) {
    e.view_center_hz = e.rx_hz;
    e.view_centred = true;
  }
  keep_in_slice(e, slice, caught_up, panel_height);
}

void hover_step(CentralEdit& e, const CentralLayout& g, const PointerInput& in) {
  e.hover_hz.reset();
  if (in.hover && on_axis(area_at(g, *in.hover))) e.hover_hz = g.f_of(in.hover->y);
}

void wheel_step(CentralEdit& e, const CentralLayout& g, const PointerInput& in, bool may_clamp) {
  if (!in.hover) return;
  const PanelArea area = area_at(g, *in.hover);
  const double span = g.slice.span;
  const double h = static_cast<double>(g.height());
  if (on_axis(area) && in.zoom != 1.0) {
    const double upper = span / std::max(h, 50.0);
    const double fp = g.f_of(in.hover->y);
    const double zoom = std::min(upper, std::max(1.0, e.hz_per_px / in.zoom));
    // Keeps the frequency under the pointer in place: with 1000 Hz there, the centre at 2000 and
    // 10 Hz per point going to 5, the centre becomes 1500, still 100 points away. It needs the old
    // scale, so it must run before the next assignment.
    e.view_center_hz = fp + (e.view_center_hz - fp) * zoom / e.hz_per_px;
    e.hz_per_px = zoom;
    if (may_clamp) clamp_view(e.view_center_hz, e.hz_per_px, span, g.slice.centre, g.height());
    return;
  }
  if (area == PanelArea::Scale && in.dy != 0.0f) {
    set_filter(e, filter_by_wheel(e.filter_bw, in.dy));
    return;
  }
  if ((area == PanelArea::Waterfall || area == PanelArea::Labels) &&
      (in.dx != 0.0f || in.dy != 0.0f)) {
    if (in.ctrl) return;  // Ctrl turns the wheel into the zoom above
    // Both axes are summed, as some systems report a wheel turned with Shift as horizontal
    // movement.
    if (in.shift) {
      set_filter(e, filter_by_wheel(e.filter_bw, static_cast<double>(in.dy + in.dx)));
      return;
    }
    e.view_center_hz += static_cast<double>(in.dy) * e.hz_per_px;
    return;
  }
  if (area == PanelArea::Strip && in.dy != 0.0f) {
    // A travel of one panel height moves the view by the whole slice.
    e.view_center_hz += static_cast<double>(in.dy) * span / h;
  }
}

void drag_step(CentralEdit& e, const CentralLayout& g, const PointerInput& in) {
  const bool axis_drag = in.dragging && on_axis(in.press_area);
  const float y_rx = g.y_of(e.rx_hz);
  // The movement within the toolkit's drag threshold belongs to the drag, or the grabbed
  // frequency would slip away from the pointer.
  const float moved = e.drag_mode ? in.drag_dy : in.drag_total_dy;
  if (axis_drag && !e.drag_mode) {
    e.drag_mode = DragMode::Scroll;
    if (in.press_area == PanelArea::Scale && in.press) {
      // A 400 Hz filter at 10 Hz per point reaches 20 + 2 = 22 points; at 100 Hz per point its
      // half height of 2 is raised to 4, giving 6, so a thin marker can still be grabbed.
      const float reach =
          std::max(static_cast<float>(e.filter_bw / 2.0f / e.hz_per_px), EDGE_MIN_HALF) +
          EDGE_GRIP;
      // The marker's edge: the passband box and the receive line beside it.
      if (std::fabs(in.press->y - y_rx) <= reach && in.press->x < g.scale_columns.marker_x1) {
        e.drag_mode = DragMode::FilterEdge;
      }
    }
  }
  // Forgetting the mode lets the next drag choose its own; past this point `drag_mode` holds a
  // value.
  if (!axis_drag) {
    e.drag_mode.reset();
    return;
  }
  switch (*e.drag_mode) {
    case DragMode::Scroll:
      if (moved != 0.0f) e.view_center_hz += static_cast<double>(moved) * e.hz_per_px;
      break;
    case DragMode::FilterEdge:
      if (in.press_area == PanelArea::Scale && in.pointer) {
        set_filter(e, filter_from_edge(std::fabs(in.pointer->y - y_rx), e.hz_per_px));
      }
      break;
  }
}

void waterfall_click(CentralEdit& e, const CentralLayout& g, const PointerInput& in,
                     std::span<const DecoderSnapshot> decoders) {
  if (!in.clicked_on(PanelArea::Waterfall) || !in.pointer) return;
  if (e.rx_locked) {
    e.message = RX_LOCKED_MESSAGE;
    return;
  }
  tune_exactly(e, snap_target(decoders, g.f_of(in.pointer->y), e.hz_per_px), g.slice);
}

// Moves the view and not the receive frequency, so it works while that is locked.
void off_view_click(CentralEdit& e, const PointerInput& in, const Rect& marker_box) {
  if (in.clicked_on(PanelArea::Scale) && in.pointer && marker_box.contains(*in.pointer)) {
    e.view_center_hz = e.rx_hz;
  }
}

void label_column_click(CentralEdit& e, const CentralLayout& g, const PointerInput& in,
                        std::optional<double> hit) {
  if (!in.clicked_on(PanelArea::Labels) || !in.pointer) return;
  if (hit) {
    tune_exactly(e, *hit, g.slice);  // a station tunes even with the receive frequency locked
  } else if (!e.rx_locked) {
    tune_exactly(e, g.f_of(in.pointer->y), g.slice);
  }
}

// Goes by where the press began, so a drag continues when the pointer leaves the strip.
void strip_step(CentralEdit& e, const CentralLayout& g, const PointerInput& in) {
  if (in.press_area != PanelArea::Strip || !in.pointer) return;
  if (in.clicked || in.dragging) e.view_center_hz = g.strip_f_of(in.pointer->y);
  if (in.double_clicked && !e.rx_locked) tune_exactly(e, g.strip_f_of(in.pointer->y), g.slice);
}

void central_step(CentralEdit& e, const CentralLayout& g, const PointerInput& in,
                  std::span<const DecoderSnapshot> decoders, std::span<const LabelLayout> labels,
                  bool caught_up) {
  const auto now = [&] { return g.with_view(e.view_center_hz, e.hz_per_px); };
  hover_step(e, g, in);
  wheel_step(e, g, in, caught_up);
  const CentralLayout wheeled = now();
  drag_step(e, wheeled, in);
  waterfall_click(e, wheeled, in, decoders);
  // Taken after the waterfall click too, so the marker test below sees the receive frequency that
  // click may have set.
  const CentralLayout dragged = now();
  if (const std::optional<OffViewMarker> marker = shown_off_view_marker(dragged, e.rx_hz)) {
    off_view_click(e, in, marker->box);
  }
  if (in.clicked_on(PanelArea::Labels) && in.pointer) {
    label_column_click(e, dragged, in, label_hit(labels, *in.pointer));
  }
  strip_step(e, dragged, in);
  // Scrolling, dragging and clicks above move the centre without limits; this last step brings the
  // view back in bounds.
  keep_in_slice(e, g.slice, caught_up, g.height());
}

}  // namespace koral
