// User interface: the frequency scale beside the waterfall: its ticks and their labels, the
// band-plan bars, the receive marker (or, with the receive frequency out of view, the red box
// that points to it) and the pointer's line, laid out as plain records for painting; and the
// kHz text shared by the toolbar, the status bar and the decoded-text panel.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/band_plan.hpp"
#include "ui/central/layout.hpp"
#include "ui/central/look.hpp"
#include "ui/colour.hpp"

namespace koral {

// kHz with a space before the last three digits of the whole kHz and the Hz as three decimals:
// 7 024 180 Hz is "7 024.180". A negative frequency is its magnitude's text after "-".
std::string format_khz(double hz);

// Major tick spacing: the first of 10 Hz … 50 kHz at least 48 points apart, else 100 kHz.
double tick_step(double hz_per_px);

struct Tick {
  double hz = 0.0;
  bool major = false;
};

// Every minor tick (a fifth of the step) from below the view's bottom up to its top.
std::vector<Tick> scale_ticks(double f_bottom, double f_top, double step);

// A major tick's label: kHz (two decimals below a 1 kHz step), or with `rel_scale` the offset
// from the receive frequency in Hz with its sign.
std::string tick_label(double hz, double step, bool rel_scale, double rx_hz);

// A tick label as its font measures it: its box, and the band its glyphs fill below the box's
// top.
struct TickLabelMetrics {
  float width = 0.0f;
  float height = 0.0f;
  float ink_top = 0.0f;
  float ink_bottom = 0.0f;
};

// Where a major tick's label goes (its box's top-left), so that its glyphs cover no tick line
// and none of the rectangles in `avoid` (the receive marker): right-aligned beside the tick
// lines and centred on its tick when it fits there; otherwise just above or below its tick, or
// in the space between it and the next minor tick, right of what it would cover and as far
// right as the band-plan bars allow, and reaching over the bars' column only when nothing else
// is clear. Nothing when no place is. `minor_px` is the minor ticks' spacing.
std::optional<Point> tick_label_place(const CentralLayout& g, float tick_y, float minor_px,
                                      const TickLabelMetrics& label, std::span<const Rect> avoid);

// A band-plan segment of the chosen region that reaches into the view.
struct BandBar {
  double start_hz = 0.0;
  double end_hz = 0.0;
  SegmentKind kind = SegmentKind::Cw;
};
std::vector<BandBar> band_bars(std::uint64_t band_plan, double f_top, double f_bottom);
Colour band_bar_colour(SegmentKind kind);
// The bar's rectangle in the bars' column, within the panel's height.
Rect band_bar_rect(const CentralLayout& g, const BandBar& bar);

// Whether the receive frequency's height lies within the panel.
bool rx_in_view(const CentralLayout& g, double rx_hz);

// The translucent passband on the waterfall, when at least 3 points tall.
std::optional<Rect> waterfall_passband(const CentralLayout& g, double rx_hz, float filter_bw);
// The scale's passband box, at least 4 points tall.
Rect scale_passband(const CentralLayout& g, double rx_hz, float filter_bw);
// The receive line on the scale, as the tick labels keep clear of it.
Rect scale_rx_line(const CentralLayout& g, double rx_hz);

// The red box that points to a receive frequency above or below the view.
struct OffViewMarker {
  bool up = false;
  Rect box{};
  Point text_centre{};
  std::array<Point, 3> arrow{};
};
OffViewMarker off_view_marker(const CentralLayout& g, bool up);
// The marker shown for the receive frequency, nothing while it is in view.
std::optional<OffViewMarker> shown_off_view_marker(const CentralLayout& g, double rx_hz);

// A text's width (x) and height (y) in one of the panel's fonts.
using MeasureLabel = std::function<Point(std::string_view text, PanelFont font)>;
// A tick label's box and glyph band.
using MeasureTick = std::function<TickLabelMetrics(std::string_view label)>;

// What the scale paints, in its order: the background and the border, the bars, each tick's
// line with its label, the receive marker or the off-view marker, the pointer's line.
struct ScaleTickShape {
  Point from{};
  Point to{};
  std::string label{};           // a major tick's, when it found a place
  std::optional<Point> label_at{};
};
struct ScaleLayout {
  Rect background{};
  std::array<Point, 2> border{};
  std::vector<std::pair<Rect, Colour>> bars;
  std::vector<ScaleTickShape> ticks;
  std::optional<Rect> passband{};                 // the receive marker, when in view
  std::optional<std::array<Point, 2>> rx_line{};  // with it
  std::optional<OffViewMarker> off_view{};        // otherwise
  Point off_view_text_at{};
  std::optional<std::array<Point, 2>> pointer_line{};
};

struct ScaleOptions {
  std::uint64_t band_plan = 0;
  double rx_hz = 0.0;
  float filter_bw = 300.0f;
  bool rel_scale = false;
  std::optional<float> pointer_y{};  // the pointer's height over the waterfall or the scale
};

// The scale of the layout's view. The records' vectors keep their buffers from frame to frame.
void lay_out_scale(ScaleLayout& out, const CentralLayout& g, const ScaleOptions& options,
                   const MeasureLabel& measure, const MeasureTick& measure_tick);

}  // namespace koral
