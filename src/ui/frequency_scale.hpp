// User interface: the frequency scale beside the waterfall, the receive marker and the station
// labels, and the kHz text shared by the toolbar, the status bar and the decoded-text panel.
// The rules here are plain: where things go and what they say; the panel paints them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/settings.hpp"
#include "engine/band_plan.hpp"
#include "engine/snapshots.hpp"
#include "ui/central_panel.hpp"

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
// and none of the rectangles in `avoid` (the receive marker): right-aligned at x1 − 380 and
// centred on its tick when it fits right of the tick lines; otherwise just above or below its
// tick, or in the space between it and the next minor tick, right of what it would cover and
// as far right as the band-plan bars allow, and reaching over the bars' column only when
// nothing else is clear. Nothing when no place is. `minor_px` is the minor ticks' spacing.
std::optional<Point> tick_label_place(const PanelGeometry& g, float tick_y, float minor_px,
                                      const TickLabelMetrics& label, std::span<const Rect> avoid);

// A band-plan segment of the chosen region that reaches into the view.
struct BandBar {
  double start_hz = 0.0;
  double end_hz = 0.0;
  SegmentKind kind = SegmentKind::Cw;
};
std::vector<BandBar> band_bars(std::uint64_t band_plan, double f_top, double f_bottom);
Colour band_bar_colour(SegmentKind kind);
// The bar's rectangle, 4 points wide just inside the scale's right edge.
Rect band_bar_rect(const PanelGeometry& g, const BandBar& bar);

// Grey for a weak decoder (7 dB or less), blue for a strong one (32 dB or more).
Colour snr_colour(float snr_db, bool dark_mode);

// Whether the receive frequency's height lies within the panel.
bool rx_in_view(const PanelGeometry& g, double rx_hz);

// The translucent passband on the waterfall, when at least 3 points tall.
std::optional<Rect> waterfall_passband(const PanelGeometry& g, double rx_hz, float filter_bw);
// The scale's passband box, at least 4 points tall.
Rect scale_passband(const PanelGeometry& g, double rx_hz, float filter_bw);

// The red box that points to a receive frequency above or below the view.
struct OffViewMarker {
  bool up = false;
  Rect box{};
  Point text_centre{};
  std::array<Point, 3> arrow{};
};
OffViewMarker off_view_marker(const PanelGeometry& g, bool up);

// Fonts and inks of a label's parts.
enum class LabelFont : std::uint8_t { Prefix, Call, Candidate, Raw, Tag, Tooltip };
enum class LabelInk : std::uint8_t { Prefix, Bright, Dim };

struct LabelPiece {
  std::string text;
  LabelFont font = LabelFont::Call;
  LabelInk ink = LabelInk::Bright;
  float space_before = 0.0f;
};

// What a label says, by the label filter; empty when the rule gives no text.
std::vector<LabelPiece> label_pieces(const DecoderSnapshot& d, LabelFilter filter);

// The last `count` characters of a decoded text, trimmed of white space at both ends, UTF-8.
std::string last_characters(std::span<const TextEntry> text, std::size_t count);

// A label's height place: centred on its circle, held down by the panel's top edge.
struct LabelPlace {
  float top = 0.0f;
  float bottom = 0.0f;
  float mid = 0.0f;
  bool leader = false;  // moved more than 2 points off its circle
};
LabelPlace place_label(float y, float text_height, float panel_top);

// A small coloured tag after a label box.
struct TagLayout {
  std::string_view text;
  Colour fill = 0;
  Rect box{};
  Point text_at{};
};
// The tag at x for a label box of top `top` and height `h`, with its text's size; returns the
// x of what follows.
float place_tag(TagLayout& tag, float top, float h, Point text_size, float x);

// A text's width (x) and height (y) in one of the label fonts.
using MeasureLabel = std::function<Point(std::string_view text, LabelFont font)>;

// One decoder's circle, label and tags as the label column paints them.
struct LabelLayout {
  std::size_t snapshot = 0;  // index into the frame's snapshots
  double freq_hz = 0.0;
  Point centre{};
  Colour fill = 0;
  bool at_rx = false;
  std::vector<LabelPiece> pieces{};  // empty: a circle only
  std::vector<float> piece_x{};      // each piece's left edge
  float text_height = 0.0f;
  Rect box{};
  Point text_at{};
  std::optional<std::array<Point, 2>> leader{};
  std::optional<std::array<Point, 3>> active{};  // the "keyed now" triangle
  std::vector<TagLayout> tags{};
};

struct LabelOptions {
  LabelFilter filter = LabelFilter::Verified;
  bool show599 = true;
  bool dark_mode = true;
  double rx_hz = 0.0;
  float filter_bw = 300.0f;
  // Where each snapshot's circle and label stand (`anchor_labels`); empty: at its frequency.
  std::span<const double> shown_hz{};
};

// Where the stations' circles and labels stand between frames. A decoder's published
// frequency wanders by a detection bin between publications; its label stays where it was
// drawn until the frequency has moved more than one detection bin (two waterfall bins) from
// there.
struct LabelAnchors {
  std::uint64_t pipeline = 0;                    // the engine's pipeline they belong to
  std::unordered_map<std::uint64_t, double> hz;  // by decoder id
};
// One frequency per snapshot into `shown`. The anchors of decoders gone from the list are
// dropped, and all of them when `pipeline` (a count of the engine's new pipelines, whose
// decoder ids start again) changed.
void anchor_labels(LabelAnchors& anchors, std::span<const DecoderSnapshot> decoders,
                   double hz_per_bin, std::uint64_t pipeline, std::vector<double>& shown);

// The label column's decoders from the highest frequency down (the order of painting), those
// more than 10 points outside the panel left out before any text is laid out.
void layout_labels(std::vector<LabelLayout>& out, const std::vector<DecoderSnapshot>& decoders,
                   const PanelGeometry& g, const LabelOptions& options,
                   const MeasureLabel& measure);

// The decoder whose circle (less than 7 points away) or label box holds q; of several, the
// one painted last.
std::optional<double> label_hit(std::span<const LabelLayout> labels, Point q);
// The decoder whose circle the pointer rests on: the one painted last of those within 7 points.
std::optional<std::size_t> tooltip_target(std::span<const LabelLayout> labels, Point p);

// The tooltip's text: a header with the frequency, speed and SNR, then the recent text.
std::string tooltip_text(const DecoderSnapshot& d);
// Its box beside the pointer, moved back inside the panel's bottom-right corner.
Rect tooltip_box(Point pointer, Point text_size, float x1, float y1);

inline constexpr float TOOLTIP_WRAP_WIDTH = 360.0f;

}  // namespace koral
