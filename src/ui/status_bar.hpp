// User interface: the status bar at the bottom of the main window: what the engine does (or
// why it failed), the source, the received slice, the decoders, the processing load, the audio
// output, a running recording and, at the right end, the pointer's frequency, the interface's
// last message or the mouse hint.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_state.hpp"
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

// The row from the state as the engine published it; read under its lock.
std::vector<StatusPiece> status_bar_items(const EngineState& state, const StatusColours& colours,
                                          std::optional<double> hover_hz,
                                          const std::string& status_line);

}  // namespace koral
