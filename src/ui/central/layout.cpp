/*
 * Computes the rectangles and column positions of the central panel from its region, then stores
 * the view and the slice that the layout's mappings use. It keeps no state: the same arguments
 * give the same layout, and a changed view needs a new layout or `with_view`.
 */
#include "ui/central/layout.hpp"

namespace koral {

namespace {

// Offsets inside the areas, from the area's left edge.
constexpr float PASSBAND_FROM = 3.0f;
constexpr float PASSBAND_TO = 19.0f;
constexpr float MARKER_LENGTH = 22.0f;
constexpr float MINOR_TICK_TO = 27.0f;
constexpr float MAJOR_TICK_TO = 32.0f;
// From the scale's right edge: the bars are 4 points wide, a point inside it.
constexpr float BARS_FROM_RIGHT = 5.0f;
constexpr float BARS_WIDTH = 4.0f;
constexpr float TICK_LABEL_FROM_RIGHT = 8.0f;
constexpr float BESIDE_BARS_FROM_RIGHT = 6.0f;
constexpr float RX_TICK_LENGTH = 16.0f;
constexpr float CIRCLE_FROM = 10.0f;
// The leader starts 5 points right of the circle's centre and ends 2 points short of the label
// box.
constexpr float LEADER_FROM = 15.0f;
constexpr float LEADER_TO = 22.0f;
constexpr float BOX_FROM = 24.0f;
// Two points inside the box; `layout_labels` widens the box by twice this gap, so the two must
// change together.
constexpr float TEXT_FROM = 26.0f;
constexpr float VIEW_BOX_FROM = 1.0f;
constexpr float VIEW_BOX_INSET = 1.0f;  // from the strip's right edge
constexpr float VERIFIED_FROM_RIGHT = 7.0f;
constexpr float RX_TEXT_FROM = 2.0f;
constexpr float EDGE_TEXT_FROM = 3.0f;

}  // namespace

CentralLayout central_layout(Rect region, double view_center_hz, double hz_per_px,
                             const Slice& slice) {
  // Every vertical boundary is measured from the right edge, so a resize changes the waterfall
  // alone. With x1 = 1446 the strip starts at 1318, the separator at 1314, the labels at 1074 and
  // the scale at 1000.
  const float x1 = region.x1;
  const float strip_x0 = x1 - STRIP_WIDTH;
  const float separator_x0 = x1 - (SEPARATOR_WIDTH + STRIP_WIDTH);
  const float labels_x0 = x1 - (LABELS_WIDTH + SEPARATOR_WIDTH + STRIP_WIDTH);
  const float scale_x0 = x1 - RIGHT_OF_WATERFALL;
  const float y0 = region.y0;
  const float y1 = region.y1;

  CentralLayout g;
  g.panel = region;
  g.waterfall = Rect{region.x0, y0, scale_x0, y1};
  g.scale = Rect{scale_x0, y0, labels_x0, y1};
  g.labels = Rect{labels_x0, y0, separator_x0, y1};
  g.separator = Rect{separator_x0, y0, strip_x0, y1};
  g.strip = Rect{strip_x0, y0, x1, y1};
  g.strip_caption = Rect{strip_x0, y0, x1, y0 + STRIP_CAPTION_HEIGHT};
  // The strip's frequency mapping uses this rectangle, so the slice's upper edge lies just below
  // the caption, not at the panel's top.
  g.strip_picture = Rect{strip_x0, y0 + STRIP_CAPTION_HEIGHT, x1, y1};

  ScaleColumns& s = g.scale_columns;
  s.passband_x0 = scale_x0 + PASSBAND_FROM;
  s.passband_x1 = scale_x0 + PASSBAND_TO;
  s.marker_x1 = scale_x0 + MARKER_LENGTH;
  s.minor_tick_x1 = scale_x0 + MINOR_TICK_TO;
  s.major_tick_x1 = scale_x0 + MAJOR_TICK_TO;
  s.tick_label_x1 = labels_x0 - TICK_LABEL_FROM_RIGHT;
  s.beside_bars_x1 = labels_x0 - BESIDE_BARS_FROM_RIGHT;
  s.bars_x0 = labels_x0 - BARS_FROM_RIGHT;
  s.bars_x1 = s.bars_x0 + BARS_WIDTH;
  s.over_bars_x1 = s.bars_x1;
  // Four points left of the scale's middle.
  s.off_view_x = (scale_x0 + labels_x0) / 2.0f - 4.0f;

  LabelColumns& l = g.label_columns;
  l.rx_tick_x1 = labels_x0 + RX_TICK_LENGTH;
  l.circle_x = labels_x0 + CIRCLE_FROM;
  l.leader_x0 = labels_x0 + LEADER_FROM;
  l.leader_x1 = labels_x0 + LEADER_TO;
  l.box_x = labels_x0 + BOX_FROM;
  l.text_x = labels_x0 + TEXT_FROM;

  StripColumns& t = g.strip_columns;
  t.view_x0 = strip_x0 + VIEW_BOX_FROM;
  t.view_x1 = x1 - VIEW_BOX_INSET;
  // The marks are 6 points wide and end at the same inset as the view's box.
  t.verified_x0 = x1 - VERIFIED_FROM_RIGHT;
  t.verified_x1 = x1 - VIEW_BOX_INSET;
  t.rx_text_x = strip_x0 + RX_TEXT_FROM;
  t.edge_text_x = strip_x0 + EDGE_TEXT_FROM;

  // Stored unchecked. `y_of` divides by `hz_per_px` and `strip_y_of` by the slice's span, so
  // neither may be zero when they are called.
  g.view_center_hz = view_center_hz;
  g.hz_per_px = hz_per_px;
  g.slice = slice;
  return g;
}

}  // namespace koral
