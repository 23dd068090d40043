// User interface: the label column between the scale and the whole-band strip: a circle for
// each decoder in its SNR's colour, a label by the label filter (the verified call, the
// candidates or the last characters) with its tags, where it stands between frames, which
// station a click hits, and the tooltip; laid out as plain records for painting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/settings.hpp"
#include "engine/snapshots.hpp"
#include "ui/central/layout.hpp"
#include "ui/central/look.hpp"
#include "ui/central/scale.hpp"
#include "ui/colour.hpp"

namespace koral {

// Grey for a weak decoder (7 dB or less), blue for a strong one (32 dB or more).
Colour snr_colour(float snr_db, bool dark_mode);

// The inks of a label's parts.
enum class LabelInk : std::uint8_t { Prefix, Bright, Dim };

struct LabelPiece {
  std::string text;
  PanelFont font = PanelFont::Call;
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

// One decoder's circle, label and tags as the label column paints them.
struct LabelLayout {
  std::size_t snapshot = 0;  // index into the frame's snapshots
  double freq_hz = 0.0;
  Point centre{};
  Colour fill = 0;
  bool at_rx = false;
  bool cq = false;  // its box in the colour of a call
  std::vector<LabelPiece> pieces{};  // empty: a circle only
  std::vector<float> piece_x{};      // each piece's left edge
  std::vector<float> piece_y{};      // and top: pieces of different sizes share their bottom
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
                   const CentralLayout& g, const LabelOptions& options,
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

// The tooltip as it is painted: its box and its text.
struct TooltipLayout {
  Rect box{};
  Point text_at{};
  std::string text{};
};

// What the label column paints, in its order: its background, the parts of the view beyond the
// slice, the receive frequency's mark, the labels, and on top of everything the tooltip of the
// circle the pointer rests on.
struct LabelColumnLayout {
  Rect background{};
  std::array<std::optional<Rect>, 2> beyond_slice{};  // above hi, below lo
  std::optional<std::array<Point, 2>> rx_mark{};
  std::vector<LabelLayout> labels;
  std::optional<TooltipLayout> tooltip{};
};

// The column of the layout's view; `hover` is the pointer over the panel. The labels keep their
// buffers from frame to frame.
void lay_out_label_column(LabelColumnLayout& out, const std::vector<DecoderSnapshot>& decoders,
                          const CentralLayout& g, const LabelOptions& options,
                          std::optional<Point> hover, const MeasureLabel& measure);

}  // namespace koral
