/*
 * Turns a frame's decoder snapshots into positioned circles, labels, tags and a tooltip, and finds
 * which of them a point hits. The anchored frequencies come first, since the layout takes its
 * heights from them; it then measures each label's pieces and sets tags after the box from left to
 * right. The hit tests read finished labels, so they must follow a layout. What lasts between
 * calls lies in the caller's anchors and output buffers.
 */
#include "ui/central/labels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/saturate.hpp"
#include "platform/utf8.hpp"
#include "ui/decoded_text.hpp"

namespace koral {

namespace {

// Shared by the click and the tooltip tests, so both accept the same distance from a circle.
constexpr float CIRCLE_HIT = 7.0f;
constexpr std::size_t RAW_CHARACTERS = 22;
constexpr std::size_t TOOLTIP_CHARACTERS = 160;

// NaN fails both comparisons and comes back unchanged, so a caller that can meet NaN must test for
// it first.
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

// Maps 7 to 32 dB linearly to s = 0 to 1, so 19.5 dB gives 0.5, and NaN counts as the weakest
// signal. In dark mode the colour runs from (85, 90, 100) to (90, 175, 255), in light mode from
// (230, 230, 230) to (60, 140, 210).
Colour snr_colour(float snr_db, bool dark_mode) {
  float s = (snr_db - 7.0f) / 25.0f;
  s = std::isnan(s) ? 0.0f : clamp_float(s, 0.0f, 1.0f);
  if (dark_mode) {
    return rgb(colour_channel(85 + 5 * s), colour_channel(90 + 85 * s),
               colour_channel(100 + 155 * s));
  }
  return rgb(colour_channel(230 - 170 * s), colour_channel(230 - 90 * s),
             colour_channel(230 - 20 * s));
}

std::string last_characters(std::span<const TextEntry> text, std::size_t count) {
  // The window is cut before it is trimmed, so white space at its ends costs characters: 30
  // entries with a count of 22 start at index 8 and may yield fewer than 22. Text of white space
  // alone gives an empty string.
  std::size_t first = text.size() > count ? text.size() - count : 0;
  std::size_t end = text.size();
  while (first < end && is_unicode_white_space(text[first].ch)) ++first;
  while (end > first && is_unicode_white_space(text[end - 1].ch)) --end;
  std::string out;
  // Counts characters, not bytes; text beyond ASCII makes the string grow further.
  out.reserve(end - first);
  for (std::size_t i = first; i < end; ++i)
    append_utf8(out, static_cast<std::uint32_t>(text[i].ch));
  return out;
}

std::vector<LabelPiece> label_pieces(const DecoderSnapshot& d, LabelFilter filter) {
  std::vector<LabelPiece> pieces;
  // Called only after a rule has found text, so a prefix never stands alone. CQ wins when both
  // flags are set.
  const auto prefix = [&] {
    if (d.cq || d.de) {
      pieces.push_back(LabelPiece{.text = std::string(d.cq ? CQ_PREFIX : DE_PREFIX),
                                  .font = PanelFont::Prefix,
                                  .ink = LabelInk::Prefix});
    }
  };
  switch (filter) {
    case LabelFilter::Verified:
      if (!d.verified || !d.best_call) break;
      prefix();
      pieces.push_back(LabelPiece{.text = *d.best_call, .font = PanelFont::Call});
      break;
    case LabelFilter::All:
      if (d.candidates.empty()) break;
      prefix();
      // At most three candidates, in the snapshot's order; one counted at least twice is bright.
      for (std::size_t i = 0; i < d.candidates.size() && i < 3; ++i) {
        pieces.push_back(
            LabelPiece{.text = d.candidates[i].call,
                       .font = PanelFont::Candidate,
                       .ink = d.candidates[i].count >= 2 ? LabelInk::Bright : LabelInk::Dim,
                       .space_before = i == 0 ? 0.0f : 6.0f});
      }
      break;
    case LabelFilter::Raw: {
      std::string raw = last_characters(d.text, RAW_CHARACTERS);
      if (raw.empty()) break;
      pieces.push_back(LabelPiece{.text = std::move(raw), .font = PanelFont::Raw});
      break;
    }
  }
  return pieces;
}

// Adds a point above and below the text. With a text height of 14 and the panel's top at 0, y =
// 100 gives 92 to 108 and no leader; y = 5 would start at -3, is held at 1, and its middle at 9
// lies 4 points off, so it gets a leader.
LabelPlace place_label(float y, float text_height, float panel_top) {
  const float h = text_height + 2.0f;
  LabelPlace place;
  place.top = std::max(y - h / 2.0f, panel_top + 1.0f);
  place.bottom = place.top + h;
  place.mid = place.top + h / 2.0f;
  place.leader = std::fabs(place.mid - y) > 2.0f;
  return place;
}

// Leaves 3 points beside the text on either side and 4 after the box: a text 20 wide at x = 100
// fills 100 to 126, and the next item starts at 130.
float place_tag(TagLayout& tag, float top, float h, Point text_size, float x) {
  const float ty = top + (h - text_size.y) / 2.0f;
  tag.box = Rect{x, ty, x + text_size.x + 6.0f, ty + text_size.y};
  tag.text_at = Point{x + 3.0f, ty};
  return x + text_size.x + 6.0f + 4.0f;
}

void anchor_labels(LabelAnchors& anchors, std::span<const DecoderSnapshot> decoders,
                   double hz_per_bin, std::uint64_t pipeline, std::vector<double>& shown) {
  if (anchors.pipeline != pipeline) {
    anchors.hz.clear();
    anchors.pipeline = pipeline;
  }
  // The distance is measured from the anchor, not from the last frequency, so slow drift adds up
  // until the label moves. With bins of 5 Hz, 8 Hz off stays and 11 Hz off sets a new anchor.
  const double reach = 2.0 * hz_per_bin;
  // Rebuilt from the current decoders alone, which is what drops the anchors of those that have
  // gone.
  std::unordered_map<std::uint64_t, double> kept;
  kept.reserve(decoders.size());
  shown.clear();
  for (const DecoderSnapshot& d : decoders) {
    const auto it = anchors.hz.find(d.id);
    const bool stays = it != anchors.hz.end() && std::fabs(d.freq_hz - it->second) <= reach;
    const double at = stays ? it->second : d.freq_hz;
    kept[d.id] = at;
    shown.push_back(at);
  }
  anchors.hz = std::move(kept);
}

void layout_labels(std::vector<LabelLayout>& out, const std::vector<DecoderSnapshot>& decoders,
                   const CentralLayout& g, const LabelOptions& options,
                   const MeasureLabel& measure) {
  out.clear();
  const std::optional<std::size_t> at_rx =
      chosen_decoder(decoders, options.rx_hz, options.filter_bw);  // the decoded text's decoder
  // `shown_hz` is matched to the decoders by index, so a list of another length, such as the empty
  // default, is ignored.
  const bool anchored = options.shown_hz.size() == decoders.size();
  const LabelColumns& columns = g.label_columns;
  // Runs from the last index to 0; the test comes before the decrement, so an empty list ends at
  // once without underflow.
  for (std::size_t i = decoders.size(); i-- > 0;) {
    const DecoderSnapshot& d = decoders[i];
    const float y = g.y_of(anchored ? options.shown_hz[i] : d.freq_hz);
    // Written as a negated range so that a NaN height is skipped too.
    if (!(y >= g.panel.y0 - 10.0f && y <= g.panel.y1 + 10.0f)) continue;
    LabelLayout& l = out.emplace_back();
    l.snapshot = i;
    // The decoder's own frequency, not the anchored one, so a hit on the label yields the current
    // value.
    l.freq_hz = d.freq_hz;
    l.centre = Point{columns.circle_x, y};
    l.fill = snr_colour(d.snr_db, options.dark_mode);
    l.at_rx = at_rx && decoders[*at_rx].id == d.id;
    l.cq = d.cq;
    l.pieces = label_pieces(d, options.filter);
    // The circle is already in the list; box, leader, triangle and tags stay unset.
    if (l.pieces.empty()) continue;

    float width = 0.0f;
    float height = 0.0f;
    for (const LabelPiece& piece : l.pieces) {
      const Point size = measure(piece.text, piece.font);
      width += piece.space_before;
      l.piece_x.push_back(width);
      // Holds the piece's height for now; the loop below turns it into a top once the tallest
      // piece is known. Heights of 14 and 10 give tops at 0 and 4 below the text's origin.
      l.piece_y.push_back(size.y);
      width += size.x;
      height = std::max(height, size.y);
    }
    l.text_height = height;
    const LabelPlace place = place_label(y, height, g.panel.y0);
    const float h = place.bottom - place.top;
    if (place.leader) {
      l.leader = std::array<Point, 2>{Point{columns.leader_x0, y},
                                      Point{columns.leader_x1, place.mid}};
    }
    // The 4 points are the margins: the text starts 2 points inside the box and ends 2 before its
    // right edge.
    l.box = Rect{columns.box_x, place.top, columns.box_x + width + 4.0f, place.bottom};
    l.text_at = Point{columns.text_x, place.top + 1.0f};
    for (float& x : l.piece_x) x += l.text_at.x;
    for (float& y_piece : l.piece_y) y_piece = l.text_at.y + (height - y_piece);

    float x = l.box.x1 + 4.0f;
    if (d.active) {
      l.active = std::array<Point, 3>{Point{x, place.top + 3.0f}, Point{x, place.bottom - 3.0f},
                                      Point{x + 7.0f, place.mid}};
      // The triangle is 7 points wide, which leaves 3 before the first tag.
      x += 10.0f;
    }
    // Captures x by reference, so each tag moves the start of the next one. The tag keeps only a
    // view of its text, which must outlive the layout.
    const auto tag = [&](std::string_view text, Colour fill) {
      TagLayout& t = l.tags.emplace_back();
      t.text = text;
      t.fill = fill;
      x = place_tag(t, place.top, h, measure(text, PanelFont::Tag), x);
    };
    if (d.qrl) tag(QRL_TEXT, QRL_TAG);
    if (options.show599 && d.report) tag(REPORT_TEXT, REPORT_TAG);
  }
}

// Later labels overwrite earlier hits, so the loop must not stop at the first. The box counts only
// when there are pieces, because a bare circle's box is an empty one at the origin.
std::optional<double> label_hit(std::span<const LabelLayout> labels, Point q) {
  std::optional<double> hit;
  for (const LabelLayout& l : labels) {
    if (distance(q, l.centre) < CIRCLE_HIT || (!l.pieces.empty() && l.box.contains(q))) {
      hit = l.freq_hz;
    }
  }
  return hit;
}

// Returns an index into the snapshots the labels were laid out from, so it must be used with that
// same list.
std::optional<std::size_t> tooltip_target(std::span<const LabelLayout> labels, Point p) {
  std::optional<std::size_t> target;
  for (const LabelLayout& l : labels) {
    if (distance(p, l.centre) < CIRCLE_HIT) target = l.snapshot;
  }
  return target;
}

std::string tooltip_text(const DecoderSnapshot& d) {
  char header[128];
  // Cuts a header that would exceed the buffer and still ends it with a null.
  std::snprintf(header, sizeof header, "%s kHz   %.0f WPM   SNR %.0f dB",
                format_khz(d.freq_hz).c_str(), static_cast<double>(d.wpm),
                static_cast<double>(d.snr_db));
  return std::string(header) + "\n" + last_characters(d.text, TOOLTIP_CHARACTERS);
}

// Shifts the box without resizing it, and only left or up. With the pointer at x = 980, a text 100
// wide and the edge at 1000, the box 994 to 1102 moves by 102 to 892 to 1000.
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

void lay_out_label_column(LabelColumnLayout& out, const std::vector<DecoderSnapshot>& decoders,
                          const CentralLayout& g, const LabelOptions& options,
                          std::optional<Point> hover, const MeasureLabel& measure) {
  const Rect column = g.labels;
  out.background = column;
  const double f_top = g.f_top();
  const double f_bottom = g.f_bottom();
  // The output is reused between frames, so each optional part is cleared first, or an old one
  // would be painted again.
  out.beyond_slice[0].reset();
  out.beyond_slice[1].reset();
  if (f_top > g.slice.hi) {
    out.beyond_slice[0] = Rect{column.x0, g.y_of(f_top), column.x1, g.y_of(g.slice.hi)};
  }
  if (f_bottom < g.slice.lo) {
    out.beyond_slice[1] = Rect{column.x0, g.y_of(g.slice.lo), column.x1, g.y_of(f_bottom)};
  }
  out.rx_mark.reset();
  if (rx_in_view(g, options.rx_hz)) {
    const float y = g.y_of(options.rx_hz);
    out.rx_mark = std::array<Point, 2>{Point{column.x0, y}, Point{g.label_columns.rx_tick_x1, y}};
  }
  // Must precede the tooltip, which searches these labels and uses their indices into `decoders`.
  layout_labels(out.labels, decoders, g, options, measure);

  out.tooltip.reset();
  if (!hover) return;
  const std::optional<std::size_t> target = tooltip_target(out.labels, *hover);
  if (!target) return;
  TooltipLayout& tip = out.tooltip.emplace();
  tip.text = tooltip_text(decoders[*target]);
  const Point size = measure(tip.text, PanelFont::Tooltip);
  tip.box = tooltip_box(*hover, size, g.panel.x1, g.panel.y1);
  // Half of the 8 points that `tooltip_box` adds to the text's size, which centres the text.
  tip.text_at = Point{tip.box.x0 + 4.0f, tip.box.y0 + 4.0f};
}

}  // namespace koral
