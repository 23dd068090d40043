// User interface: the status bar at the bottom of the main window: what the engine does (or
// why it failed), the source, the received slice, the decoders, the processing load, the audio
// output, a running recording and, at the right end, the pointer's frequency, the interface's
// last message or the mouse hint. A message just given stands before the pointer's frequency,
// and a row too wide for the window gives up its least needed parts first.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/frame_inputs.hpp"
#include "engine/pacing.hpp"
#include "ui/colour.hpp"

namespace koral {

struct StatusColours {
  Colour receiving;
  Colour waiting;  // not receiving; the audio problem
  Colour error;
  Colour load;
  Colour load_high;  // above 90 %; the recording
};

StatusColours status_colours(bool dark_mode);

// One item of the row, or the separator between two items. Without a colour the item takes
// the toolkit's text colour.
struct StatusPiece {
  std::string text{};
  std::optional<Colour> colour{};
  bool separator = false;

  bool operator==(const StatusPiece&) const = default;
};

inline constexpr std::string_view STATUS_ERROR_PREFIX = "Errore: ";
inline constexpr std::string_view AUDIO_UNAVAILABLE = "Audio non disponibile";
inline constexpr std::string_view MOUSE_HINT =
    "Rotella: scorri la banda \u00b7 Ctrl+rotella: zoom \u00b7 rotella sulla scala: filtro";
inline constexpr int LOAD_HIGH_ABOVE_PERCENT = 90;
inline constexpr std::string_view SHORTENED = "\u2026";

// How long a message just given stands in place of the pointer's frequency.
inline constexpr std::chrono::seconds FRESH_MESSAGE{5};
bool message_is_fresh(MonoTime given, MonoTime now);

// The interface's message of the frame.
struct StatusMessage {
  std::string_view text{};
  bool fresh = false;  // given within FRESH_MESSAGE
};

// What the row's last item is.
enum class LastItem : std::uint8_t { Cursor, Message, Hint };

struct StatusRow {
  std::vector<StatusPiece> pieces;
  LastItem last = LastItem::Hint;
};
// Where the items stand among the row's pieces (separators included).
inline constexpr std::size_t SOURCE_PIECE = 2;
inline constexpr std::size_t BAND_PIECE = 4;
inline constexpr std::size_t DECODERS_PIECE = 6;
inline constexpr std::size_t LOAD_PIECE = 8;

// The row from the frame's copy of the engine's state. The last item is a fresh message, else
// the pointer's frequency, else the message, else the hint.
StatusRow status_bar_items(const FrameInputs& frame, const StatusColours& colours,
                           std::optional<double> hover_hz, const StatusMessage& message);

// A text's width on the row.
using MeasureText = std::function<float(std::string_view)>;

// Makes the row fit `room` with `spacing` between its pieces (a separator is one point wide):
// the hint goes first, then the pointer's frequency, then the source's label is shortened with
// "…", then the received band's, then the load and the decoders' count go. The engine's state,
// the audio problem, the recording and the message always stay whole.
void fit_status_row(StatusRow& row, float room, float spacing, const MeasureText& measure);

}  // namespace koral
