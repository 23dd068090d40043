// User interface: the toolbar under the menu bar. It starts and stops processing, opens the
// recorder, the call list and the settings, switches the audio and display options, shows and
// steps the receive frequency, sets the filter width, moves the Perseus to another band and
// controls the waterfall view and its labels. Its rows wrap when the window is narrow.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings.hpp"
#include "ui/colour.hpp"
#include "ui/view.hpp"

namespace koral {

struct App;

// Where a toggle stands in the toolbar's row.
enum class TogglePlace : std::uint8_t {
  AfterRecorder,  // with the sound's switches
  AfterCallList,
  BeforeGoToRx,
  AfterGoToRx,
};

// A switch of the toolbar bound to a setting: each click flips it.
struct ToolbarToggle {
  std::string_view label;
  std::string_view tooltip;  // empty: none
  bool Settings::*setting;
  bool reaches_engine;  // pushed to the engine when it changed
  TogglePlace place;
  bool checkbox = false;  // drawn as a check box, not as a switch
};

inline constexpr auto TOOLBAR_TOGGLES = std::to_array<ToolbarToggle>({
    {"Muto", "Silenzia l'uscita audio", &Settings::mute, true, TogglePlace::AfterRecorder},
    {"NB", "Soppressore di disturbi impulsivi", &Settings::nb, true, TogglePlace::AfterRecorder},
    {"Anti-click", "Toglie i click di manipolazione dalla cascata", &Settings::anticlick, true,
     TogglePlace::AfterRecorder},
    {"Rel", "Scala delle frequenze relativa alla ricezione", &Settings::rel_scale, false,
     TogglePlace::AfterRecorder},
    {"Scuro", "Tema scuro / chiaro", &Settings::dark_mode, false, TogglePlace::AfterCallList},
    {"Blocca RX",
     "Il clic sulla cascata non cambia più la frequenza di ricezione: puoi scorrere e guardare "
     "tutta la banda in tranquillità",
     &Settings::rx_locked, false, TogglePlace::BeforeGoToRx},
    {"Segui RX", "La vista resta centrata sulla ricezione quando cambi frequenza",
     &Settings::follow_rx, false, TogglePlace::AfterGoToRx, true},
});

// The toggle of that setting; the theme's switch calls apply_theme.
std::size_t toolbar_toggle(bool Settings::*setting);

// What the user did on the toolbar in one frame; the drawing reads it from the widgets.
struct ToolbarActions {
  bool start_stop = false;
  bool recorder = false;
  std::array<bool, TOOLBAR_TOGGLES.size()> toggled{};  // clicked, by the table's rows
  bool call_list = false;
  bool settings = false;
  bool band_start = false;  // a click on the frequency display
  bool step_up = false;
  bool step_down = false;
  std::optional<float> filter_bw{};   // the drag's new value
  std::optional<std::size_t> band{};  // chosen in the band box
  bool go_to_rx = false;
  bool zoom_out = false;
  bool zoom_in = false;
  bool whole_band = false;
  std::optional<LabelFilter> label_filter{};
  bool show599 = false;
  bool clear_labels = false;
};

// The actions of a click on the toggle of that setting.
ToolbarActions toggled(bool Settings::*setting);

// Carries out the frame's actions, the toggles first; the engine's parameters are pushed once at
// the end when a toggle that reaches the engine or the filter changed (at once for start/stop).
void apply_toolbar(App& app, const ToolbarActions& actions, const FrameInputs& frame);

// Moves the receive frequency by d Hz within the received slice; the view follows.
void step_rx(App& app, double d, const FrameInputs& frame);

inline constexpr double RX_STEP_HZ = 1000.0;
inline constexpr float FILTER_DRAG_HZ_PER_POINT = 2.0f;
// Tighter than the toolkit's own, so that every item fits one row of the default window.
inline constexpr float TOOLBAR_SPACING = 2.0f;
inline constexpr float TOOLBAR_FRAME_PADDING_X = 1.0f;
inline constexpr float TOOLBAR_FRAME_PADDING_Y = 2.0f;
inline constexpr float TOOLBAR_WINDOW_PADDING_X = 4.0f;
inline constexpr ThemeColour FREQUENCY_COLOUR{rgb(120, 190, 255), rgb(20, 40, 120)};

std::string_view start_stop_text(bool running);
// "Banda {}" with the name of the band of the centre frequency.
std::string band_box_text(double centre_hz);

struct LabelFilterItem {
  LabelFilter filter;
  std::string_view closed;  // the box's text while this filter is chosen
  std::string_view item;    // the entry in the open box
};
inline constexpr std::array<LabelFilterItem, 3> LABEL_FILTER_ITEMS{{
    {LabelFilter::Verified, "Etichette: verificate", "Nominativi verificati"},
    {LabelFilter::All, "Etichette: tutte", "Tutti i nominativi"},
    {LabelFilter::Raw, "Etichette: testo", "Testo grezzo"},
}};
std::string_view label_filter_text(LabelFilter filter);

}  // namespace koral
