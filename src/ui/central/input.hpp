// User interface: the mouse on the central panel. A click tunes (to a nearby station, or
// exactly to a station's circle or label), the wheel scrolls the band, Ctrl+wheel zooms about
// the pointer, the wheel on the scale (or Shift+wheel) sets the CW filter, a drag scrolls or,
// from the passband marker's edge, sets the filter, and the whole-band strip moves the view and
// tunes by double click. The toolkit's input of a frame is read into PointerInput; the rules
// below work on it and on a CentralEdit alone, and `central_step` applies all of them in their
// order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/snapshots.hpp"
#include "ui/central/labels.hpp"
#include "ui/central/layout.hpp"
#include "ui/view.hpp"

namespace koral {

// The toolkit reports wheel notches; a notch counts as this many points.
inline constexpr float WHEEL_POINTS_PER_NOTCH = 50.0f;

// The panel's areas in the order of their tests: where the waterfall meets the scale the
// waterfall wins, and likewise the label column where it meets the scale.
enum class PanelArea : std::uint8_t { None, Waterfall, Labels, Scale, Strip };
PanelArea area_at(const CentralLayout& g, Point p);

// The waterfall, the label column or the scale: the areas with the frequency axis.
constexpr bool on_axis(PanelArea a) {
  return a == PanelArea::Waterfall || a == PanelArea::Labels || a == PanelArea::Scale;
}

// The mouse of one frame.
struct PointerInput {
  std::optional<Point> hover;  // the pointer over the panel, nothing when it is elsewhere
  float dx = 0.0f;             // scrolling in points; nothing while Ctrl makes the wheel zoom
  float dy = 0.0f;             // > 0 when the wheel turns away from the user
  double zoom = 1.0;           // > 1 to zoom in
  bool ctrl = false;
  bool shift = false;
  // The primary button: the area where its press began (a drag keeps it), where it began, and
  // where the pointer is during the interaction.
  PanelArea press_area = PanelArea::None;
  std::optional<Point> press;
  std::optional<Point> pointer;
  bool clicked = false;   // released this frame without a drag
  bool dragging = false;  // held and moved beyond the toolkit's drag threshold
  float drag_dy = 0.0f;   // the pointer's vertical movement this frame while dragging
  float drag_total_dy = 0.0f;  // and since the press: a drag's first frame takes all of it
  bool double_clicked = false;

  bool clicked_on(PanelArea a) const { return clicked && press_area == a; }
  bool dragging_on(PanelArea a) const { return dragging && press_area == a; }
};

// What the panel's rules read and change: the view, the receive frequency and the filter, as
// the frame found them. The panel writes the outcome back, tells the engine when
// `params_changed`, and gives the message.
struct CentralEdit {
  double view_center_hz = 0.0;
  double hz_per_px = 1.0;
  bool view_centred = false;  // centred on the receive frequency since the last start
  std::optional<double> hover_hz{};
  std::optional<DragMode> drag_mode{};
  double rx_hz = 0.0;
  float filter_bw = 300.0f;
  bool rx_locked = false;
  bool params_changed = false;  // the receive frequency or the filter
  std::optional<std::string_view> message{};
};

// Ctrl+wheel's zoom factor for a wheel movement in points: one notch zooms by about 1.28.
double wheel_zoom(float dy_points);

// The filter width after a wheel movement of `delta` points: at most doubled or halved per
// frame, always within 20 … 700 Hz.
float filter_by_wheel(float filter_bw, double delta);
// The filter width whose half lies `distance` points from the receive line.
float filter_from_edge(float distance, double hz_per_px);
// Where a click at f tunes: the nearest station closer than max(4 points, 30 Hz), else f.
double snap_target(std::span<const DecoderSnapshot> decoders, double f, double hz_per_px);

// Centre on the receive frequency after a start (once the ring has rows), and keep the view in
// the slice; both wait until the engine has taken the last start (`caught_up`), or they would
// act on the slice being left. The zoom is bounded all the same: the scale's ticks and the
// pictures follow it.
void settle_view(CentralEdit& e, const Slice& slice, bool has_rows, bool caught_up,
                 float panel_height);

// The frequency under the pointer, then one of zoom, filter by wheel, scroll. `may_clamp` is
// false while the engine has not yet taken the last Start or SetCenter.
void hover_step(CentralEdit& e, const CentralLayout& g, const PointerInput& in);
void wheel_step(CentralEdit& e, const CentralLayout& g, const PointerInput& in, bool may_clamp);
// The drags of the three axis areas and the click on the waterfall.
void drag_step(CentralEdit& e, const CentralLayout& g, const PointerInput& in);
void waterfall_click(CentralEdit& e, const CentralLayout& g, const PointerInput& in,
                     std::span<const DecoderSnapshot> decoders);
// A click in the off-view marker's box shows the receive frequency.
void off_view_click(CentralEdit& e, const PointerInput& in, const Rect& marker_box);
// A click on the label column, with the station it hit if any.
void label_column_click(CentralEdit& e, const CentralLayout& g, const PointerInput& in,
                        std::optional<double> hit);
// Click, drag and double click on the whole-band strip.
void strip_step(CentralEdit& e, const CentralLayout& g, const PointerInput& in);

// Every rule of the mouse in its order, each on the view the rules before it left, then the
// view kept in the slice again. `g` is the layout of the view as the frame found it, `labels`
// the label column as the last frame painted it (what was clicked).
void central_step(CentralEdit& e, const CentralLayout& g, const PointerInput& in,
                  std::span<const DecoderSnapshot> decoders, std::span<const LabelLayout> labels,
                  bool caught_up);

}  // namespace koral
