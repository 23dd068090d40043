/*
 * Turns a view of frequencies into the records the scale is painted from, and formats frequencies
 * as kHz text. lay_out_scale drives most of the rest: it lays out the band bars, settles the
 * receive marker, places the ticks with their labels and ends with the pointer's line. The marker
 * has to be known before the ticks, because the labels avoid it. Heights grow downwards while
 * frequencies grow upwards, so the higher frequency of a pair has the smaller y. Nothing is kept
 * here between calls except in the caller's output record.
 */
#include "ui/central/scale.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/saturate.hpp"

namespace koral {

std::string format_khz(double hz) {
  // The magnitude is formatted and the sign put before it: the floor of a negative value would
  // carry the digits of the next whole kHz.
  const bool negative = hz < 0.0;
  const double k = std::fabs(hz) / 1000.0;
  // For 7 024 180 Hz the whole part is 7024 and the remainder 180, rounded because 0.18 has no
  // exact binary form.
  std::int64_t i = saturate_floor<std::int64_t>(k);
  // Beyond the 64-bit range the whole part saturates and its remainder means nothing.
  std::int64_t r = std::isfinite(k) && k < 9.2e18
                       ? saturate_round<std::int64_t>((k - static_cast<double>(i)) * 1000.0)
                       : 0;
  // Rounding can fill the remainder: 999.9996 Hz gives 0 and 1000, which is carried to "1.000".
  if (r >= 1000) {
    r -= 1000;
    ++i;
  }
  std::string whole = std::to_string(i);
  if (whole.size() > 3) whole.insert(whole.size() - 3, " ");
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(r));
  // The sign is dropped when everything rounds to zero, so -0.3 Hz reads "0.000".
  std::string text = negative && (i != 0 || r != 0) ? "-" : "";
  return text + whole + fraction;
}

namespace {

// Ascending order matters: tick_step takes the first step that is wide enough.
constexpr std::array<double, 12> TICK_STEPS{10,   20,   50,   100,   200,   500,
                                            1000, 2000, 5000, 10000, 20000, 50000};
constexpr double WIDEST_TICK_STEP = 100000.0;
constexpr double MIN_TICK_SPACING = 48.0;
constexpr std::size_t MAX_TICKS = 100000;  // a view is never this tall; guards a broken one
constexpr float LINE_HALF = 0.5f;  // the tick lines are a point thick
constexpr float CLEARANCE = 0.5f;  // between a label's glyphs and what it must not cover
constexpr float RX_LINE_HALF = 0.75f;

// Rectangles that merely touch do not overlap, so glyphs exactly at the clearance distance pass.
bool overlap(const Rect& a, const Rect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

}  // namespace

double tick_step(double hz_per_px) {
  for (const double step : TICK_STEPS) {
    // At 5 Hz per point, 200 Hz spans 40 points and is refused, while 500 Hz spans 100 and is
    // taken.
    if (step / hz_per_px >= MIN_TICK_SPACING) return step;
  }
  return WIDEST_TICK_STEP;
}

std::vector<Tick> scale_ticks(double f_bottom, double f_top, double step) {
  std::vector<Tick> ticks;
  const double minor = step / 5.0;
  // The negated test also turns away a step that is not a number.
  if (!std::isfinite(f_bottom) || !std::isfinite(f_top) || !(minor > 0.0)) return ticks;
  // Starts on a multiple of the minor step, so ticks stay on the same frequencies as the view
  // moves: with a 500 Hz step and the bottom at 7 024 130 Hz, the first is 7 024 100.
  for (double t = std::floor(f_bottom / minor) * minor; t <= f_top && ticks.size() < MAX_TICKS;) {
    // Major means within a tenth of a minor step of a multiple of the step, which absorbs the
    // rounding gathered by repeated adding. With a 500 Hz step 7 024 500 is major, and 7 024 100,
    // 100 Hz from the nearest multiple, is not.
    ticks.push_back(
        Tick{.hz = t, .major = std::fabs(std::round(t / step) * step - t) < 0.1 * minor});
    // So far out that a minor step is lost in the frequency's rounding, the next tick would be
    // the same one again.
    const double next = t + minor;
    if (next == t) break;
    t = next;
  }
  return ticks;
}

std::string tick_label(double hz, double step, bool rel_scale, double rx_hz) {
  char text[64];
  if (rel_scale) {
    const double offset = hz - rx_hz;
    // Without this the receive frequency's own tick would read "+0" or "-0".
    if (std::fabs(offset) < 0.5) return "0";
    std::snprintf(text, sizeof text, "%+lld",
                  static_cast<long long>(saturate_round<std::int64_t>(offset)));
  } else if (step < 1000.0) {
    // Two decimals are enough for the finest step, 10 Hz; from 1 kHz up the major ticks fall on
    // whole kHz and need none.
    std::snprintf(text, sizeof text, "%.2f", hz / 1000.0);
  } else {
    std::snprintf(text, sizeof text, "%.0f", hz / 1000.0);
  }
  return text;
}

std::optional<Point> tick_label_place(const CentralLayout& g, float tick_y, float minor_px,
                                      const TickLabelMetrics& label,
                                      std::span<const Rect> avoid) {
  const ScaleColumns& c = g.scale_columns;
  const float wr = g.scale.x0;
  const float ink_height = label.ink_bottom - label.ink_top;
  // Every tick line near the tick: a fifth of them are major and longer.
  const auto clear = [&](Point at) {
    // The glyph band is tested, not the whole box, so the blank margins above and below may cross
    // a line.
    const Rect ink{at.x, at.y + label.ink_top, at.x + label.width, at.y + label.ink_bottom};
    if (ink.x0 < wr) return false;
    const auto grown = [](Rect r) {
      return Rect{r.x0 - CLEARANCE, r.y0 - CLEARANCE, r.x1 + CLEARANCE, r.y1 + CLEARANCE};
    };
    for (const Rect& r : avoid) {
      if (overlap(ink, grown(r))) return false;
    }
    // Without a positive spacing there are no neighbouring lines to test, and the division below
    // would be meaningless.
    if (!(minor_px > 0.0f)) return true;
    // Enough neighbours to cover the label's height and one spacing more: 14 points tall at a
    // spacing of 10 gives 3 each way.
    const int reach = static_cast<int>(std::ceil((label.height + minor_px) / minor_px));
    for (int k = -reach; k <= reach; ++k) {
      const float y = tick_y + static_cast<float>(k) * minor_px;
      // k counts from the label's own tick, which is major, so every fifth line is major too.
      const float end = k % 5 == 0 ? c.major_tick_x1 : c.minor_tick_x1;
      if (overlap(ink, grown(Rect{c.marker_x1, y - LINE_HALF, end, y + LINE_HALF}))) {
        return false;
      }
    }
    return true;
  };
  const float centred = tick_y - label.height / 2.0f;
  // The glyphs just clear of the tick line, above or below it, or in the middle of the space
  // between it and its neighbour.
  const float gap = LINE_HALF + CLEARANCE;
  // With the tick at 100 and the glyphs ending 11 below the box's top, the box goes to 88 and the
  // glyphs end at 99, half a point clear of the line's edge at 99.5.
  const float above = tick_y - gap - label.ink_bottom;
  const float below = tick_y + gap - label.ink_top;
  const float mid_above = tick_y - minor_px / 2.0f - (label.ink_top + ink_height / 2.0f);
  const float mid_below = tick_y + minor_px / 2.0f - (label.ink_top + ink_height / 2.0f);
  const float beside = c.beside_bars_x1 - label.width;
  const float over = c.over_bars_x1 - label.width;
  // The order is the preference, since the first clear place wins.
  const Point candidates[] = {
      {c.tick_label_x1 - label.width, centred},
      {beside, centred},
      {beside, above},
      {beside, below},
      {beside, mid_above},
      {beside, mid_below},
      {over, above},
      {over, below},
      {over, mid_above},
      {over, mid_below},
  };
  for (const Point& at : candidates) {
    if (clear(at)) return at;
  }
  return std::nullopt;
}

std::vector<BandBar> band_bars(std::uint64_t band_plan, double f_top, double f_bottom) {
  std::vector<BandBar> bars;
  const std::span<const BandSegment> table = BAND_PLAN.table(band_plan);
  // A segment ends where the next row starts, so the last row only closes the one before it.
  // Writing the test as i + 1 keeps an empty table from wrapping below zero.
  for (std::size_t i = 0; i + 1 < table.size(); ++i) {
    if (table[i].kind == SegmentKind::BandEnd) continue;
    const double start = table[i].start_khz * 1000.0;
    const double end = table[i + 1].start_khz * 1000.0;
    if (start <= f_top && end >= f_bottom) bars.push_back({start, end, table[i].kind});
  }
  return bars;
}

Colour band_bar_colour(SegmentKind kind) {
  switch (kind) {
    case SegmentKind::Cw:
      return CW_BAR;
    case SegmentKind::Digital:
      return DIGITAL_BAR;
    case SegmentKind::AllModes:
      return ALL_MODES_BAR;
    case SegmentKind::Beacon:
      return BEACON_BAR;
    case SegmentKind::BandEnd:
      break;
  }
  // Not reached for bars from band_bars, which leaves BandEnd out.
  return 0;
}

Rect band_bar_rect(const CentralLayout& g, const BandBar& bar) {
  return Rect{g.scale_columns.bars_x0, std::max(g.y_of(bar.end_hz), g.panel.y0),
              g.scale_columns.bars_x1, std::min(g.y_of(bar.start_hz), g.panel.y1)};
}

bool rx_in_view(const CentralLayout& g, double rx_hz) {
  const float y = g.y_of(rx_hz);
  return y >= g.panel.y0 && y <= g.panel.y1;
}

std::optional<Rect> waterfall_passband(const CentralLayout& g, double rx_hz, float filter_bw) {
  const double half = static_cast<double>(filter_bw) / 2.0;
  const float ya = g.y_of(rx_hz + half);
  const float yb = g.y_of(rx_hz - half);
  // Negated so that a height that is not a number gives no passband.
  if (!(yb - ya >= 3.0f)) return std::nullopt;
  return Rect{g.waterfall.x0, ya, g.waterfall.x1, yb};
}

Rect scale_passband(const CentralLayout& g, double rx_hz, float filter_bw) {
  const double half = static_cast<double>(filter_bw) / 2.0;
  const float y_rx = g.y_of(rx_hz);
  // Each edge is kept at least 2 points from the receive line, so a narrow filter still shows as a
  // box around it.
  return Rect{g.scale_columns.passband_x0, std::min(g.y_of(rx_hz + half), y_rx - 2.0f),
              g.scale_columns.passband_x1, std::max(g.y_of(rx_hz - half), y_rx + 2.0f)};
}

OffViewMarker off_view_marker(const CentralLayout& g, bool up) {
  const float cx = g.scale_columns.off_view_x;
  const float ym = up ? g.panel.y0 + 12.0f : g.panel.y1 - 12.0f;
  // The arrow's base is at ym + s and its tip at ym + a: 4 below and 5 above the centre when
  // pointing up, mirrored when pointing down.
  const float s = up ? 4.0f : -4.0f;
  const float a = up ? -5.0f : 5.0f;
  return OffViewMarker{
      .up = up,
      .box = Rect{cx - 29.0f, ym - 10.0f, cx + 29.0f, ym + 10.0f},
      .text_centre = Point{cx + 6.0f, ym},
      .arrow = {Point{cx - 24.0f, ym + s}, Point{cx - 14.0f, ym + s}, Point{cx - 19.0f, ym + a}},
  };
}

Rect scale_rx_line(const CentralLayout& g, double rx_hz) {
  const float y = g.y_of(rx_hz);
  return Rect{g.scale.x0, y - RX_LINE_HALF, g.scale_columns.marker_x1, y + RX_LINE_HALF};
}

std::optional<OffViewMarker> shown_off_view_marker(const CentralLayout& g, double rx_hz) {
  if (rx_in_view(g, rx_hz)) return std::nullopt;
  // Already known to be out of view, so what is not above the top is taken as below.
  return off_view_marker(g, rx_hz > g.f_top());
}

void lay_out_scale(ScaleLayout& out, const CentralLayout& g, const ScaleOptions& o,
                   const MeasureLabel& measure, const MeasureTick& measure_tick) {
  const float left = g.scale.x0;
  const ScaleColumns& c = g.scale_columns;
  out.background = g.scale;
  out.border = {Point{left, g.panel.y0}, Point{left, g.panel.y1}};

  out.bars.clear();
  for (const BandBar& bar : band_bars(o.band_plan, g.f_top(), g.f_bottom())) {
    out.bars.emplace_back(band_bar_rect(g, bar), band_bar_colour(bar.kind));
  }

  // The receive marker is painted after the ticks, and their labels keep clear of it.
  const Rect box = scale_passband(g, o.rx_hz, o.filter_bw);
  out.off_view = shown_off_view_marker(g, o.rx_hz);
  const std::array<Rect, 2> marker{box, scale_rx_line(g, o.rx_hz)};
  // The span refers to out.off_view or to the local marker, so neither may change until the labels
  // are placed.
  const std::span<const Rect> avoid = out.off_view
                                          ? std::span<const Rect>(&out.off_view->box, 1)
                                          : std::span<const Rect>(marker);

  const double step = tick_step(g.hz_per_px);
  const float minor_px = static_cast<float>(step / 5.0 / g.hz_per_px);
  const std::vector<Tick> ticks = scale_ticks(g.f_bottom(), g.f_top(), step);
  out.ticks.resize(ticks.size());
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const Tick& t = ticks[i];
    ScaleTickShape& shape = out.ticks[i];
    const float y = g.y_of(t.hz);
    shape.from = Point{c.marker_x1, y};
    shape.to = Point{t.major ? c.major_tick_x1 : c.minor_tick_x1, y};
    // resize keeps the previous frame's entries, so the label and its place are emptied before
    // minor ticks are skipped; otherwise an old label could stay on one.
    shape.label.clear();
    shape.label_at.reset();
    if (!t.major) continue;
    shape.label = tick_label(t.hz, step, o.rel_scale, o.rx_hz);
    // When no place is clear the text stays set but label_at is empty, so label_at tells whether
    // to paint it.
    shape.label_at = tick_label_place(g, y, minor_px, measure_tick(shape.label), avoid);
  }

  // Both are emptied first, or a marker from an earlier frame would remain beside the off-view
  // box.
  out.passband.reset();
  out.rx_line.reset();
  if (out.off_view) {
    const Point size = measure(RX_TEXT, PanelFont::Marker);
    // Written only in this branch, so it has meaning only while off_view is set.
    out.off_view_text_at = Point{out.off_view->text_centre.x - size.x / 2.0f,
                                 out.off_view->text_centre.y - size.y / 2.0f};
  } else {
    const float y_rx = g.y_of(o.rx_hz);
    out.passband = box;
    out.rx_line = std::array<Point, 2>{Point{left, y_rx}, Point{c.marker_x1, y_rx}};
  }

  out.pointer_line.reset();
  if (o.pointer_y) {
    out.pointer_line =
        std::array<Point, 2>{Point{left, *o.pointer_y}, Point{c.marker_x1, *o.pointer_y}};
  }
}

}  // namespace koral
