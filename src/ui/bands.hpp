// User interface: the nine amateur bands the Perseus receiver can be moved to, the band change,
// and the jump to the start of the band that holds the receive frequency.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "ui/view.hpp"

namespace koral {

struct App;

struct BandEntry {
  std::string_view band_name;
  double start_khz = 0.0;
};

inline constexpr std::array<BandEntry, 9> BANDS{{
    {"160 m", 1810},
    {"80 m", 3500},
    {"40 m", 7000},
    {"30 m", 10100},
    {"20 m", 14000},
    {"17 m", 18068},
    {"15 m", 21000},
    {"12 m", 24890},
    {"10 m", 28000},
}};

// The band of a centre frequency: 0 below 3.5 MHz, then by the starts of the rows above.
std::size_t current_band(double centre_hz);

// Moves the receiver to band i (nothing for i > 8): a new centre with the band's start a tenth
// of the span above the slice's lower edge, the receive frequency keeping its offset.
void change_band(App& app, std::size_t i, double span, double centre);

// The centre a band change starts from: the frame's, or the centre last asked for (`lo_hz`)
// while a retune is still on its way and the frame shows the slice being left.
double band_change_centre(const App& app, const FrameInputs& frame);

// Tunes to 500 Hz above the start of the band of the selected plan that holds the receive
// frequency; nothing when none does.
void go_to_band_start(App& app, const FrameInputs& frame);
// The same, with the band decided by `decide_hz` instead of the receive frequency.
void go_to_band_start(App& app, const FrameInputs& frame, double decide_hz);

// Whether the band change may be offered, and why not.
enum class BandChange { Available, FixedCentre, PerseusNotRunning };

// Only while the Perseus receiver is the source, no file plays, and the engine has taken the
// last Start sent and reports the source started.
BandChange band_change_offer(const App& app, std::uint64_t starts_taken, bool source_started);

inline constexpr std::string_view BAND_CHANGE_FIXED_CENTRE =
    "Cambio banda non disponibile: il ricevitore I/Q ha una frequenza centrale fissa";
inline constexpr std::string_view BAND_CHANGE_PERSEUS_NOT_RUNNING =
    "Cambio banda non disponibile: il Perseus non è in funzione";

}  // namespace koral
