// User interface: the central panel's geometry for one frame. Its areas side by side, from the
// left: the waterfall, the frequency scale, the label column, a separator and the whole-band
// strip; everything right of the waterfall keeps its width when the window is resized. Each area
// is a rectangle and each column inside one a named position, made once per frame by
// `central_layout`, with the mappings between a height and a frequency on the waterfall's axis
// and on the strip.
#pragma once

namespace koral {

struct Point {
  float x = 0.0f;
  float y = 0.0f;

  bool operator==(const Point&) const = default;
};

// A rectangle whose tests include its edges.
struct Rect {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;

  bool contains(Point p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  bool operator==(const Rect&) const = default;
};

// The received slice as the frame copied it.
struct Slice {
  double span = 0.0;
  double centre = 0.0;
  double lo = 0.0;
  double hi = 0.0;
};

// The widths of the areas right of the waterfall.
inline constexpr float SCALE_WIDTH = 74.0f;
inline constexpr float LABELS_WIDTH = 240.0f;
inline constexpr float SEPARATOR_WIDTH = 4.0f;
inline constexpr float STRIP_WIDTH = 128.0f;
inline constexpr float STRIP_CAPTION_HEIGHT = 18.0f;
// Everything right of the waterfall.
inline constexpr float RIGHT_OF_WATERFALL =
    SCALE_WIDTH + LABELS_WIDTH + SEPARATOR_WIDTH + STRIP_WIDTH;

// Positions on the scale, from its left edge rightwards.
struct ScaleColumns {
  float passband_x0 = 0.0f;  // the receive marker's box
  float passband_x1 = 0.0f;
  float marker_x1 = 0.0f;  // the receive line and the pointer's line end here; the ticks start
  float minor_tick_x1 = 0.0f;
  float major_tick_x1 = 0.0f;
  float tick_label_x1 = 0.0f;    // a tick label beside its tick ends here
  float beside_bars_x1 = 0.0f;   // one moved off its tick, a point before the bars
  float over_bars_x1 = 0.0f;     // one that may reach over the bars
  float bars_x0 = 0.0f;          // the band-plan bars, just inside the scale's right edge
  float bars_x1 = 0.0f;
  float off_view_x = 0.0f;  // the middle of the marker of a receive frequency out of view
};

// Positions in the label column.
struct LabelColumns {
  float rx_tick_x1 = 0.0f;  // the receive frequency's mark from the column's left edge
  float circle_x = 0.0f;    // the decoders' circles' centres
  float leader_x0 = 0.0f;   // a leader from the circle to a label moved off its height
  float leader_x1 = 0.0f;
  float box_x = 0.0f;   // a label's box
  float text_x = 0.0f;  // and its text
};

// Positions in the strip.
struct StripColumns {
  float view_x0 = 0.0f;  // the box of the view's part of the slice
  float view_x1 = 0.0f;
  float verified_x0 = 0.0f;  // the marks of the verified stations
  float verified_x1 = 0.0f;
  float rx_text_x = 0.0f;
  float edge_text_x = 0.0f;  // the slice's edges in kHz
};

struct CentralLayout {
  Rect panel{};
  Rect waterfall{};
  Rect scale{};
  Rect labels{};
  Rect separator{};
  Rect strip{};
  Rect strip_caption{};
  Rect strip_picture{};  // the strip below its caption: the whole slice, hi at its top
  ScaleColumns scale_columns{};
  LabelColumns label_columns{};
  StripColumns strip_columns{};
  // The view the axis maps, and the slice the strip maps.
  double view_center_hz = 0.0;
  double hz_per_px = 1.0;
  Slice slice{};

  float height() const { return panel.height(); }
  // The height of the view's centre.
  double centre_y() const {
    return (static_cast<double>(panel.y0) + static_cast<double>(panel.y1)) / 2.0;
  }
  // Height of a frequency and frequency at a height, on the waterfall's axis.
  float y_of(double f) const {
    return static_cast<float>(centre_y() - (f - view_center_hz) / hz_per_px);
  }
  double f_of(float y) const {
    return view_center_hz - (static_cast<double>(y) - centre_y()) * hz_per_px;
  }
  double f_top() const { return f_of(panel.y0); }
  double f_bottom() const { return f_of(panel.y1); }
  // The same on the strip.
  float strip_y_of(double f) const {
    return static_cast<float>(static_cast<double>(strip_picture.y0) +
                              (slice.hi - f) / slice.span *
                                  static_cast<double>(strip_picture.height()));
  }
  double strip_f_of(float y) const {
    return slice.hi - (static_cast<double>(y) - static_cast<double>(strip_picture.y0)) /
                          static_cast<double>(strip_picture.height()) * slice.span;
  }

  // The same areas mapping another view.
  CentralLayout with_view(double centre_hz, double zoom_hz_per_px) const {
    CentralLayout g = *this;
    g.view_center_hz = centre_hz;
    g.hz_per_px = zoom_hz_per_px;
    return g;
  }
};

CentralLayout central_layout(Rect region, double view_center_hz, double hz_per_px,
                             const Slice& slice);

}  // namespace koral
