/*
 * Turns frequencies and decoder snapshots into texts, colours and rectangles for the scale,
 * without painting. For the scale, tick_step picks a spacing, scale_ticks lists the ticks, and
 * tick_label and tick_label_place give a major tick its text and place. For the stations,
 * anchor_labels settles where they stand, layout_labels builds the column from that, and label_hit
 * and tooltip_target search the finished column. Heights grow downward while frequencies grow
 * upward, so the higher frequency gives the smaller y. Nothing is remembered here between calls:
 * the caller owns LabelAnchors and passes it in again each frame.
 */
#include "ui/frequency_scale.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/saturate.hpp"
#include "platform/utf8.hpp"
#include "ui/decoded_text.hpp"

namespace koral {

std::string format_khz(double hz) {
  // The magnitude is formatted and the sign put before it: the floor of a negative value would
  // carry the digits of the next whole kHz.
  const bool negative = hz < 0.0;
  const double k = std::fabs(hz) / 1000.0;
  std::int64_t i = saturate_floor<std::int64_t>(k);
  // Beyond the 64-bit range the whole part saturates and its remainder means nothing.
  std::int64_t r = std::isfinite(k) && k < 9.2e18
                       ? saturate_round<std::int64_t>((k - static_cast<double>(i)) * 1000.0)
                       : 0;
  // Rounding can fill up the kHz: 7 024 999.6 Hz gives 7024 and 1000, which must carry to "7
  // 025.000" because the fraction has room for three digits only.
  if (r >= 1000) {
    r -= 1000;
    ++i;
  }
  std::string whole = std::to_string(i);
  // Only one space is put in, so 1 234 567 kHz reads "1234 567".
  if (whole.size() > 3) whole.insert(whole.size() - 3, " ");
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(r));
  // The sign depends on the rounded digits: -0.4 Hz rounds to nothing and reads "0.000", not
  // "-0.000".
  std::string text = negative && (i != 0 || r != 0) ? "-" : "";
  return text + whole + fraction;
}

namespace {

// Must stay in ascending order, because tick_step takes the first step that is wide enough.
constexpr std::array<double, 12> TICK_STEPS{10,   20,   50,   100,   200,   500,
                                            1000, 2000, 5000, 10000, 20000, 50000};
constexpr double WIDEST_TICK_STEP = 100000.0;
constexpr double MIN_TICK_SPACING = 48.0;
constexpr std::size_t MAX_TICKS = 100000;  // a view is never this tall; guards a broken one

constexpr float CIRCLE_X = 362.0f;       // x1 - 362
constexpr float LEADER_FROM_X = 357.0f;  // x1 - 357
constexpr float LEADER_TO_X = 350.0f;    // x1 - 350
constexpr float BOX_X = 348.0f;          // x1 - 348
constexpr float TEXT_X = 346.0f;         // x1 - 346
constexpr float CIRCLE_HIT = 7.0f;
constexpr std::size_t RAW_CHARACTERS = 22;
constexpr std::size_t TOOLTIP_CHARACTERS = 160;

// A NaN fails both comparisons and comes back unchanged, so callers that may hold one must deal
// with it first.
float clamp_float(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

std::uint32_t colour_channel(float v) {
  return saturate_trunc<std::uint8_t>(clamp_float(v, 0, 255));
}

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

double tick_step(double hz_per_px) {
  for (const double step : TICK_STEPS) {
    // At 10 Hz per point, 200 Hz would be 20 points and is too tight, while 500 Hz is 50 points
    // and is chosen.
    if (step / hz_per_px >= MIN_TICK_SPACING) return step;
  }
  return WIDEST_TICK_STEP;
}

// Positions are found by adding up minor steps from a multiple of the minor step. With a 500 Hz
// step and a bottom of 7 000 050 Hz the first tick is 7 000 000 Hz, just below the view, and the
// following ones come every 100 Hz.
std::vector<Tick> scale_ticks(double f_bottom, double f_top, double step) {
  std::vector<Tick> ticks;
  const double minor = step / 5.0;
  // The negated comparison also turns away a NaN step. Without these checks the loop could start
  // from a value that is not a number or never advance.
  if (!std::isfinite(f_bottom) || !std::isfinite(f_top) || !(minor > 0.0)) return ticks;
  for (double t = std::floor(f_bottom / minor) * minor; t <= f_top && ticks.size() < MAX_TICKS;) {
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
    // Without this the receive frequency itself would read "+0" or "-0", as the format below
    // forces a sign.
    if (std::fabs(offset) < 0.5) return "0";
    std::snprintf(text, sizeof text, "%+lld",
                  static_cast<long long>(saturate_round<std::int64_t>(offset)));
  } else if (step < 1000.0) {
    // Two decimals of a kHz resolve 10 Hz, the smallest step there is. From a 1 kHz step upward
    // the major ticks fall on whole kHz and need none.
    std::snprintf(text, sizeof text, "%.2f", hz / 1000.0);
  } else {
    std::snprintf(text, sizeof text, "%.0f", hz / 1000.0);
  }
  return text;
}

namespace {

constexpr float TICK_FROM_X = 22.0f;  // wr + 22
constexpr float MINOR_TO_X = 27.0f;   // wr + 27
constexpr float MAJOR_TO_X = 32.0f;   // wr + 32
constexpr float LABEL_RIGHT = 380.0f;       // x1 - 380
constexpr float BESIDE_BARS_RIGHT = 378.0f;  // a point before the bars at x1 - 377
constexpr float OVER_BARS_RIGHT = 373.0f;    // where the bars end
constexpr float LINE_HALF = 0.5f;            // the tick lines are a point thick
constexpr float CLEARANCE = 0.5f;            // between a label's glyphs and what it must not cover

// Rectangles that merely share an edge do not overlap. tick_label_place relies on this when it
// sets glyphs exactly against a line's clearance.
bool overlap(const Rect& a, const Rect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

}  // namespace

// Tries a fixed list of places in order of preference and returns the first that passes the test
// in clear. The test uses the ink, not the whole box, so the empty space above and below the
// glyphs may lie over a line.
std::optional<Point> tick_label_place(const PanelGeometry& g, float tick_y, float minor_px,
                                      const TickLabelMetrics& label,
                                      std::span<const Rect> avoid) {
  const float wr = g.wr();
  const float ink_height = label.ink_bottom - label.ink_top;
  // Every tick line near the tick: a fifth of them are major and longer.
  const auto clear = [&](Point at) {
    const Rect ink{at.x, at.y + label.ink_top, at.x + label.width, at.y + label.ink_bottom};
    if (ink.x0 < wr) return false;
    const auto grown = [](Rect r) {
      return Rect{r.x0 - CLEARANCE, r.y0 - CLEARANCE, r.x1 + CLEARANCE, r.y1 + CLEARANCE};
    };
    for (const Rect& r : avoid) {
      if (overlap(ink, grown(r))) return false;
    }
    // Without a positive spacing there are no lines to test, and the division below would be
    // meaningless.
    if (!(minor_px > 0.0f)) return true;
    // Enough lines each way to cover the label's height plus one spacing: 14 points of text at 10
    // points a tick gives ceil(2.4), so three above and three below.
    const int reach = static_cast<int>(std::ceil((label.height + minor_px) / minor_px));
    for (int k = -reach; k <= reach; ++k) {
      const float y = tick_y + static_cast<float>(k) * minor_px;
      // The label's own tick is k = 0 and is major, so each fifth line from it in either direction
      // is major too. This holds only if tick_y belongs to a major tick.
      const float end = k % 5 == 0 ? MAJOR_TO_X : MINOR_TO_X;
      if (overlap(ink, grown(Rect{wr + TICK_FROM_X, y - LINE_HALF, wr + end, y + LINE_HALF}))) {
        return false;
      }
    }
    return true;
  };
  const float centred = tick_y - label.height / 2.0f;
  // The glyphs just clear of the tick line, above or below it, or in the middle of the space
  // between it and its neighbour.
  const float gap = LINE_HALF + CLEARANCE;
  // Puts the bottom of the ink one point above the tick, which is half the line's thickness plus
  // the clearance.
  const float above = tick_y - gap - label.ink_bottom;
  const float below = tick_y + gap - label.ink_top;
  // Centres the ink, not the box, half a minor spacing from the tick.
  const float mid_above = tick_y - minor_px / 2.0f - (label.ink_top + ink_height / 2.0f);
  const float mid_below = tick_y + minor_px / 2.0f - (label.ink_top + ink_height / 2.0f);
  const float beside = g.x1 - BESIDE_BARS_RIGHT - label.width;
  const float over = g.x1 - OVER_BARS_RIGHT - label.width;
  // The order is the preference: the places over the bars come last, so they are used only when
  // the rest fail.
  const Point candidates[] = {
      {g.x1 - LABEL_RIGHT - label.width, centred},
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

// An entry runs up to the start of the next one, so the last entry only closes the one before it,
// and a BandEnd entry opens a gap without a bar. The top of the view is passed before the bottom,
// the opposite of scale_ticks.
std::vector<BandBar> band_bars(std::uint64_t band_plan, double f_top, double f_bottom) {
  std::vector<BandBar> bars;
  const std::span<const BandSegment> table = BAND_PLAN.table(band_plan);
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
  return 0;
}

// The segment's upper end gives the top edge. Both edges are cut to the panel, since a segment may
// reach far beyond the view.
Rect band_bar_rect(const PanelGeometry& g, const BandBar& bar) {
  return Rect{g.x1 - 377.0f, std::max(g.y_of(bar.end_hz), g.y0), g.x1 - 373.0f,
              std::min(g.y_of(bar.start_hz), g.y1)};
}

Colour snr_colour(float snr_db, bool dark_mode) {
  // Maps 7 dB to 0 and 32 dB to 1, so 19.5 dB is 0.5 and mixes the two end colours equally.
  float s = (snr_db - 7.0f) / 25.0f;
  // An SNR that is NaN is shown as a weak station; clamp_float alone would let it through to the
  // colour channels.
  s = std::isnan(s) ? 0.0f : clamp_float(s, 0.0f, 1.0f);
  if (dark_mode) {
    return rgb(colour_channel(85 + 5 * s), colour_channel(90 + 85 * s),
               colour_channel(100 + 155 * s));
  }
  return rgb(colour_channel(230 - 170 * s), colour_channel(230 - 90 * s),
             colour_channel(230 - 20 * s));
}

bool rx_in_view(const PanelGeometry& g, double rx_hz) {
  const float y = g.y_of(rx_hz);
  return y >= g.y0 && y <= g.y1;
}

std::optional<Rect> waterfall_passband(const PanelGeometry& g, double rx_hz, float filter_bw) {
  const double half = static_cast<double>(filter_bw) / 2.0;
  const float ya = g.y_of(rx_hz + half);
  const float yb = g.y_of(rx_hz - half);
  // Written as a negation so that a NaN height also gives no passband.
  if (!(yb - ya >= 3.0f)) return std::nullopt;
  return Rect{g.x0, ya, g.wr(), yb};
}

Rect scale_passband(const PanelGeometry& g, double rx_hz, float filter_bw) {
  const double half = static_cast<double>(filter_bw) / 2.0;
  const float y_rx = g.y_of(rx_hz);
  // Each edge is kept at least 2 points from the receive frequency, so a narrow filter still shows
  // as a box when zoomed far out.
  return Rect{g.wr() + 3.0f, std::min(g.y_of(rx_hz + half), y_rx - 2.0f), g.wr() + 19.0f,
              std::max(g.y_of(rx_hz - half), y_rx + 2.0f)};
}

// The box's centre lies 12 points inside the edge and its half height is 10, which leaves 2 points
// free. Flipping the signs of s and a turns the triangle over: for up, the base is 4 points below
// the centre and the tip 5 above.
OffViewMarker off_view_marker(const PanelGeometry& g, bool up) {
  const float cx = (g.wr() + g.x1 - LABELS_LEFT) / 2.0f - 4.0f;
  const float ym = up ? g.y0 + 12.0f : g.y1 - 12.0f;
  const float s = up ? 4.0f : -4.0f;
  const float a = up ? -5.0f : 5.0f;
  return OffViewMarker{
      .up = up,
      .box = Rect{cx - 29.0f, ym - 10.0f, cx + 29.0f, ym + 10.0f},
      .text_centre = Point{cx + 6.0f, ym},
      .arrow = {Point{cx - 24.0f, ym + s}, Point{cx - 14.0f, ym + s}, Point{cx - 19.0f, ym + a}},
  };
}

std::string last_characters(std::span<const TextEntry> text, std::size_t count) {
  // The count is applied before trimming, so white space uses up part of it and the result can be
  // shorter than `count`. A stretch of nothing but white space gives an empty string.
  std::size_t first = text.size() > count ? text.size() - count : 0;
  std::size_t end = text.size();
  while (first < end && is_unicode_white_space(text[first].ch)) ++first;
  while (end > first && is_unicode_white_space(text[end - 1].ch)) --end;
  std::string out;
  out.reserve(end - first);
  for (std::size_t i = first; i < end; ++i)
    append_utf8(out, static_cast<std::uint32_t>(text[i].ch));
  return out;
}

// The prefix is added only after a case has found something to say, so a CQ or DE never stands
// alone as a label. CQ wins when both flags are set.
std::vector<LabelPiece> label_pieces(const DecoderSnapshot& d, LabelFilter filter) {
  std::vector<LabelPiece> pieces;
  const auto prefix = [&] {
    if (d.cq || d.de) {
      pieces.push_back(LabelPiece{.text = std::string(d.cq ? CQ_PREFIX : DE_PREFIX),
                                  .font = LabelFont::Prefix,
                                  .ink = LabelInk::Prefix});
    }
  };
  switch (filter) {
    case LabelFilter::Verified:
      if (!d.verified || !d.best_call) break;
      prefix();
      pieces.push_back(LabelPiece{.text = *d.best_call, .font = LabelFont::Call});
      break;
    case LabelFilter::All:
      if (d.candidates.empty()) break;
      prefix();
      // At most the first three candidates, in the order of the snapshot; those counted at least
      // twice are bright.
      for (std::size_t i = 0; i < d.candidates.size() && i < 3; ++i) {
        pieces.push_back(
            LabelPiece{.text = d.candidates[i].call,
                       .font = LabelFont::Candidate,
                       .ink = d.candidates[i].count >= 2 ? LabelInk::Bright : LabelInk::Dim,
                       .space_before = i == 0 ? 0.0f : 6.0f});
      }
      break;
    case LabelFilter::Raw: {
      std::string raw = last_characters(d.text, RAW_CHARACTERS);
      if (raw.empty()) break;
      pieces.push_back(LabelPiece{.text = std::move(raw), .font = LabelFont::Raw});
      break;
    }
  }
  return pieces;
}

// With a text 12 points high and the panel's top at 0, a circle at y = 3 would put the box at -4;
// it is held at 1, its middle lands at 8, and the 5 point shift asks for a leader. At y = 100 the
// box runs from 93 to 107 and needs none. The bottom edge of the panel does not limit it.
LabelPlace place_label(float y, float text_height, float panel_top) {
  const float h = text_height + 2.0f;
  LabelPlace place;
  place.top = std::max(y - h / 2.0f, panel_top + 1.0f);
  place.bottom = place.top + h;
  place.mid = place.top + h / 2.0f;
  place.leader = std::fabs(place.mid - y) > 2.0f;
  return place;
}

// Three points of padding on each side and a gap of four after the box: a text 20 points wide at x
// = 100 fills 100 to 126, starts at 103, and the next tag goes at 130.
float place_tag(TagLayout& tag, float top, float h, Point text_size, float x) {
  const float ty = top + (h - text_size.y) / 2.0f;
  tag.box = Rect{x, ty, x + text_size.x + 6.0f, ty + text_size.y};
  tag.text_at = Point{x + 3.0f, ty};
  return x + text_size.x + 6.0f + 4.0f;
}

// Fills `shown` in the order of `decoders`, which layout_labels needs as it pairs the two by
// index.
void anchor_labels(LabelAnchors& anchors, std::span<const DecoderSnapshot> decoders,
                   double hz_per_bin, std::uint64_t pipeline, std::vector<double>& shown) {
  // Must come before the lookups, or a new decoder that reuses an id could inherit the place of an
  // old one.
  if (anchors.pipeline != pipeline) {
    anchors.hz.clear();
    anchors.pipeline = pipeline;
  }
  const double reach = 2.0 * hz_per_bin;
  std::unordered_map<std::uint64_t, double> kept;
  kept.reserve(decoders.size());
  shown.clear();
  for (const DecoderSnapshot& d : decoders) {
    const auto it = anchors.hz.find(d.id);
    const bool stays = it != anchors.hz.end() && std::fabs(d.freq_hz - it->second) <= reach;
    // A label that stays keeps its old anchor, so small moves add up against it. With 10 Hz bins
    // the reach is 20 Hz: an anchor at 7 024 100 holds for 7 024 115, and 7 024 121 becomes the
    // new anchor.
    const double at = stays ? it->second : d.freq_hz;
    kept[d.id] = at;
    shown.push_back(at);
  }
  // Replacing the whole map is what drops decoders missing from this list.
  anchors.hz = std::move(kept);
}

void layout_labels(std::vector<LabelLayout>& out, const std::vector<DecoderSnapshot>& decoders,
                   const PanelGeometry& g, const LabelOptions& options,
                   const MeasureLabel& measure) {
  out.clear();
  const std::optional<std::size_t> at_rx =
      chosen_decoder(decoders, options.rx_hz, options.filter_bw);  // the decoded text's decoder
  // A list of another length cannot be paired by index, so each station then falls back to its own
  // published frequency.
  const bool anchored = options.shown_hz.size() == decoders.size();
  // Counts down from the last index; testing before the decrement keeps the unsigned index from
  // wrapping, also for an empty list.
  for (std::size_t i = decoders.size(); i-- > 0;) {
    const DecoderSnapshot& d = decoders[i];
    const float y = g.y_of(anchored ? options.shown_hz[i] : d.freq_hz);
    if (!(y >= g.y0 - 10.0f && y <= g.y1 + 10.0f)) continue;
    LabelLayout& l = out.emplace_back();
    l.snapshot = i;
    // Keeps the published frequency even if the circle is drawn at an anchor, so label_hit returns
    // the current value and not the drawn one.
    l.freq_hz = d.freq_hz;
    l.centre = Point{g.x1 - CIRCLE_X, y};
    l.fill = snr_colour(d.snr_db, options.dark_mode);
    l.at_rx = at_rx && decoders[*at_rx].id == d.id;
    l.pieces = label_pieces(d, options.filter);
    // No text under this filter: the circle remains, with no box, triangle or tags.
    if (l.pieces.empty()) continue;

    float width = 0.0f;
    float height = 0.0f;
    for (const LabelPiece& piece : l.pieces) {
      const Point size = measure(piece.text, piece.font);
      width += piece.space_before;
      // Offsets count from zero here, because the label's left edge is only added once the whole
      // row has been measured.
      l.piece_x.push_back(width);
      width += size.x;
      height = std::max(height, size.y);
    }
    l.text_height = height;
    const LabelPlace place = place_label(y, height, g.y0);
    const float h = place.bottom - place.top;
    if (place.leader) {
      l.leader = std::array<Point, 2>{Point{g.x1 - LEADER_FROM_X, y},
                                      Point{g.x1 - LEADER_TO_X, place.mid}};
    }
    // The text starts 2 points inside the box, and the extra 4 points of width leave the same 2 on
    // the right.
    l.box = Rect{g.x1 - BOX_X, place.top, g.x1 - BOX_X + width + 4.0f, place.bottom};
    l.text_at = Point{g.x1 - TEXT_X, place.top + 1.0f};
    for (float& x : l.piece_x) x += l.text_at.x;

    // From here x is the running left edge: the triangle, if there is one, and then each tag push
    // it to the right, so the order of these steps is the order on screen.
    float x = l.box.x1 + 4.0f;
    if (d.active) {
      l.active = std::array<Point, 3>{Point{x, place.top + 3.0f}, Point{x, place.bottom - 3.0f},
                                      Point{x + 7.0f, place.mid}};
      x += 10.0f;
    }
    const auto tag = [&](std::string_view text, Colour fill) {
      TagLayout& t = l.tags.emplace_back();
      t.text = text;
      t.fill = fill;
      x = place_tag(t, place.top, h, measure(text, LabelFont::Tag), x);
    };
    if (d.qrl) tag(QRL_TEXT, QRL_TAG);
    if (options.show599 && d.report) tag(REPORT_TEXT, REPORT_TAG);
  }
}

// The search runs to the end so that a later label replaces an earlier one, matching what lies on
// top. The box counts only when there are pieces, as it is left unset for a bare circle.
std::optional<double> label_hit(std::span<const LabelLayout> labels, Point q) {
  std::optional<double> hit;
  for (const LabelLayout& l : labels) {
    if (distance(q, l.centre) < CIRCLE_HIT || (!l.pieces.empty() && l.box.contains(q))) {
      hit = l.freq_hz;
    }
  }
  return hit;
}

// Returns the index into the decoder list that layout_labels was given, so it is valid only with
// that same list.
std::optional<std::size_t> tooltip_target(std::span<const LabelLayout> labels, Point p) {
  std::optional<std::size_t> target;
  for (const LabelLayout& l : labels) {
    if (distance(p, l.centre) < CIRCLE_HIT) target = l.snapshot;
  }
  return target;
}

std::string tooltip_text(const DecoderSnapshot& d) {
  char header[128];
  std::snprintf(header, sizeof header, "%s kHz   %.0f WPM   SNR %.0f dB",
                format_khz(d.freq_hz).c_str(), static_cast<double>(d.wpm),
                static_cast<double>(d.snr_db));
  return std::string(header) + "\n" + last_characters(d.text, TOOLTIP_CHARACTERS);
}

// Moves the box but never shrinks it. A pointer at x = 900 with a text 200 wide gives 914 to 1122;
// in a panel ending at 1000 it shifts left by 122 to 792, and so may cover the pointer. A text
// wider than the panel runs out on the left.
Rect tooltip_box(Point pointer, Point text_size, float x1, float y1) {
  Rect box{pointer.x + 14.0f, pointer.y + 8.0f, pointer.x + 14.0f + text_size.x + 8.0f,
           pointer.y + 8.0f + text_size.y + 8.0f};
  const float over_x = std::max(box.x1 - x1, 0.0f);
  const float over_y = std::max(box.y1 - y1, 0.0f);
  box.x0 -= over_x;
  box.x1 -= over_x;
  box.y0 -= over_y;
  box.y1 -= over_y;
  return box;
}

}  // namespace koral
