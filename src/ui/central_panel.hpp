// User interface: what the central panel's parts share: its geometry (the areas from the right
// edge leftwards and the mappings between height and frequency), its colours and its texts.
#pragma once

#include <string_view>

#include "ui/colour.hpp"

namespace koral {

struct App;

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
  bool operator==(const Rect&) const = default;
};

// Widths of the areas right of the waterfall, from the panel's right edge.
inline constexpr float STRIP_WIDTH = 128.0f;
inline constexpr float SEPARATOR_RIGHT = 128.0f;  // x1 - 128
inline constexpr float LABELS_RIGHT = 132.0f;     // x1 - 132
inline constexpr float LABELS_LEFT = 372.0f;      // x1 - 372
inline constexpr float WATERFALL_RIGHT = 446.0f;  // x1 - 446
inline constexpr float STRIP_CAPTION_HEIGHT = 18.0f;

// The received slice as the panel copied it this frame.
struct Slice {
  double span = 0.0;
  double centre = 0.0;
  double lo = 0.0;
  double hi = 0.0;
};

// The panel's geometry for one frame, with the view it maps. Made again when the mouse moves
// the view, so that what is painted after that follows the new view.
struct PanelGeometry {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  double view_center_hz = 0.0;
  double hz_per_px = 1.0;
  Slice slice{};

  float height() const { return y1 - y0; }
  double yc() const { return (static_cast<double>(y0) + static_cast<double>(y1)) / 2.0; }
  float wr() const { return x1 - WATERFALL_RIGHT; }
  Rect waterfall() const { return {x0, y0, wr(), y1}; }
  Rect scale() const { return {wr(), y0, x1 - LABELS_LEFT, y1}; }
  Rect labels() const { return {x1 - LABELS_LEFT, y0, x1 - LABELS_RIGHT, y1}; }
  Rect separator() const { return {x1 - LABELS_RIGHT, y0, x1 - SEPARATOR_RIGHT, y1}; }
  Rect strip() const { return {x1 - STRIP_WIDTH, y0, x1, y1}; }
  Rect strip_caption() const { return {x1 - STRIP_WIDTH, y0, x1, y0 + STRIP_CAPTION_HEIGHT}; }

  // Height of a frequency and frequency at a height, on the waterfall's axis.
  float y_of(double f) const { return static_cast<float>(yc() - (f - view_center_hz) / hz_per_px); }
  double f_of(float y) const {
    return view_center_hz - (static_cast<double>(y) - yc()) * hz_per_px;
  }
  double f_top() const { return f_of(y0); }
  double f_bottom() const { return f_of(y1); }

  // The strip maps the whole slice onto its height below the caption, hi at its top.
  float strip_top() const { return y0 + STRIP_CAPTION_HEIGHT; }
  float strip_height() const { return y1 - strip_top(); }
  float ys(double f) const {
    return static_cast<float>(static_cast<double>(strip_top()) +
                              (slice.hi - f) / slice.span * static_cast<double>(strip_height()));
  }
  double fs(float y) const {
    return slice.hi - (static_cast<double>(y) - static_cast<double>(strip_top())) /
                          static_cast<double>(strip_height()) * slice.span;
  }
};

PanelGeometry panel_geometry(Rect region, double view_center_hz, double hz_per_px,
                             const Slice& slice);
PanelGeometry panel_geometry(Rect region, const App& app, const Slice& slice);

// The panel's colours of one theme.
struct CentralColours {
  Colour separator;
  Colour scale_background;
  Colour scale_border;
  Colour tick;
  Colour tick_label;
  Colour pointer_line;
  Colour labels_background;
  Colour labels_beyond_slice;
  Colour circle_outline;
  Colour label_bright;
  Colour label_dim;
  Colour prefix;
  Colour box_cq;
  Colour box_other;
  Colour leader;
  Colour tooltip_background;
  Colour tooltip_outline;
  Colour tooltip_text;
};

CentralColours central_colours(bool dark_mode);

// Colours of both themes.
inline constexpr Colour PASSBAND_FILL = from_premultiplied(6, 22, 9, 26);
inline constexpr Colour RX_LINE_ON_WATERFALL = from_premultiplied(150, 41, 41, 150);
inline constexpr Colour STRIP_VIEW_FILL = from_premultiplied(28, 28, 28, 28);
inline constexpr Colour WAITING_TEXT = rgb(220, 220, 220);
inline constexpr Colour MARKER_FILL = rgb(70, 200, 90);
inline constexpr Colour MARKER_OUTLINE = rgb(20, 110, 40);
inline constexpr Colour RX_RED = rgb(255, 0, 0);
inline constexpr Colour OFF_VIEW_FILL = rgb(200, 40, 40);
inline constexpr Colour WHITE = rgb(255, 255, 255);
inline constexpr Colour ACTIVE_TAG = rgb(20, 170, 40);
inline constexpr Colour QRL_TAG = rgb(230, 120, 20);
inline constexpr Colour REPORT_TAG = rgb(200, 60, 150);
inline constexpr Colour STRIP_CAPTION_FILL = rgb(60, 64, 80);
inline constexpr Colour STRIP_VERIFIED = rgb(255, 210, 60);
inline constexpr Colour STRIP_RX_LINE = rgb(255, 60, 60);
inline constexpr Colour STRIP_RX_TEXT = rgb(255, 120, 120);
inline constexpr Colour STRIP_EDGE_TEXT = rgb(220, 220, 220);
inline constexpr Colour CW_BAR = rgb(70, 120, 220);
inline constexpr Colour DIGITAL_BAR = rgb(220, 150, 40);
inline constexpr Colour ALL_MODES_BAR = rgb(200, 70, 70);
inline constexpr Colour BEACON_BAR = rgb(150, 60, 200);

// The panel's texts.
inline constexpr std::string_view STRIP_CAPTION = "Banda intera";
inline constexpr std::string_view WAITING_FOR_SIGNAL = "In attesa del segnale…";
inline constexpr std::string_view RX_TEXT = "RX";
inline constexpr std::string_view QRL_TEXT = "QRL?";
inline constexpr std::string_view REPORT_TEXT = "599";
inline constexpr std::string_view CQ_PREFIX = "CQ ";
inline constexpr std::string_view DE_PREFIX = "DE ";
inline constexpr std::string_view RX_LOCKED_MESSAGE =
    "Ricezione bloccata: togli \"Blocca RX\" per sintonizzare con il clic";

}  // namespace koral
