// User interface: the central panel's look: its colours (dark/light pairs chosen once per
// frame, and those both themes share), the fonts of its texts by what they are for, and the
// texts it writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/colour.hpp"

namespace koral {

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

// The panel's fonts, by what they write.
enum class PanelFont : std::uint8_t {
  Prefix,     // "CQ " or "DE " before a call
  Call,       // a verified call
  Candidate,  // one of a decoder's calls
  Raw,        // a decoder's last characters
  Tag,        // "QRL?", "599"
  Tooltip,    // wrapped at TOOLTIP_WRAP_WIDTH
  Tick,       // the scale's labels
  Marker,     // "RX" in the off-view marker, the strip's caption
  Small,      // the strip's "RX" and its edges
  Waiting,    // the text before the first row
};

inline constexpr float TOOLTIP_WRAP_WIDTH = 360.0f;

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
