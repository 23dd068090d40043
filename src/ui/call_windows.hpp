// User interface: the rules of the call list, the watch-list editor and the tune box: the
// list's orders and the typed frequency.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/call_list.hpp"
#include "ui/view.hpp"

namespace koral {

struct App;

// What the call list and the tune box keep between frames.
struct CallWindows {
  std::string tune_text;  // the tune box's field
  std::uint64_t call_sort_column = 0;
};

// call_sort_column: 0 (and anything but 1 and 2) frequency ascending, 1 UTC latest first,
// 2 call sign ascending; entries that compare equal keep their order.
inline constexpr std::uint64_t SORT_BY_FREQUENCY = 0;
inline constexpr std::uint64_t SORT_BY_UTC = 1;
inline constexpr std::uint64_t SORT_BY_CALL = 2;

void sort_calls_for_list(std::vector<CallEntry>& calls, std::uint64_t column);

// The frequency in kHz of a typed text: white space at the ends dropped, "," read as ".",
// spaces inside dropped (digit grouping); nothing when what is left is not a number.
std::optional<double> parse_tune_khz(std::string_view text);

// The tune box's text at its opening: the receive frequency in kHz with two decimals.
std::string tune_text_of(double rx_hz);
// Ctrl+F and the "Sintonizza a…" entry: the tune box opens on the receive frequency.
void open_tune_box(App& app);

enum class TuneResult { Ignored, Tuned, OutOfBand };

// The tune box's request on `tune_text`: tuned (and the view centred on it) when it lies inside
// the received slice, else the message on the status line.
TuneResult tune_from_text(App& app, const FrameInputs& frame);

inline constexpr std::string_view CALL_LIST_TITLE = "Lista nominativi";
inline constexpr std::string_view WATCH_LIST_TITLE = "Lista di controllo";
inline constexpr std::string_view TUNE_TITLE = "Sintonizza a frequenza";
inline constexpr std::string_view OUT_OF_BAND = "Frequenza fuori dalla banda ricevuta";

}  // namespace koral
