// User interface: the settings window "Impostazioni": the receiver and its parameters, the
// audio devices, the decoding options and the operator data, edited on a copy of the settings
// and applied on "OK": the source restarts when a field that defines it changed, the receive
// frequency moves when the new slice no longer holds it, the output device switches, the
// parameters reach the engine and settings.json is saved.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.hpp"
#include "engine/soundcard.hpp"
#include "platform/background.hpp"

namespace koral {

struct App;

// What the window keeps between frames.
struct SettingsDialog {
  Settings settings_edit;
  // The live settings as they were when the window opened: "OK" applies only the fields the
  // window changed, so that changes made elsewhere meanwhile are kept.
  Settings settings_opened;
  std::uint64_t settings_tab = 0;
  std::optional<DeviceLists> device_lists;
  // The device lists being gathered off the GUI thread, shown when they come.
  BackgroundResult<DeviceLists> device_search;
  // The Perseus library the automatic choice found, once it has searched.
  std::optional<std::optional<std::filesystem::path>> perseus_dll_found;
};

// The edit copy := the live settings; the device lists are asked for the first time; the window
// opens. While it is open already, its edits stay and it comes to the front. The toolbar's
// "Impostazioni" and the "Vista" menu do exactly this.
void open_settings_dialog(App& app);

// The device lists are gathered off the GUI thread, so that a sound server that does not answer
// never stops the frames; the window shows them from the frame after they come.
void search_devices(SettingsDialog& dialog);
// The lists the search found, once it has; called by the window every frame.
void take_found_devices(SettingsDialog& dialog);

// The library the automatic choice finds: searched once for each opening of the window (the
// search reads files), when the row first shows it.
const std::optional<std::filesystem::path>& found_perseus_dll(SettingsDialog& dialog);

inline constexpr std::array<std::string_view, 4> SETTINGS_TABS{"Radio", "Audio", "Varie",
                                                               "Operatore"};

// The rates offered for a source.
std::span<const std::uint32_t> sample_rates(bool perseus);
// A rate that the list for the chosen source does not hold becomes 96 kHz.
void keep_rate_in_list(Settings& edit);

template <class T>
struct ComboItem {
  std::string text;
  T value;

  bool operator==(const ComboItem&) const = default;
};

// What a combo box shows closed and the items it offers when open.
template <class T>
struct ComboContents {
  std::string closed{};
  std::vector<ComboItem<T>> items{};
};

ComboContents<std::uint32_t> rate_combo(std::uint32_t sample_rate, bool perseus);
ComboContents<std::uint32_t> attenuator_combo(std::uint32_t atten_db);
ComboContents<std::int32_t> preselector_combo(std::int32_t presel);
ComboContents<std::uint64_t> band_plan_combo(std::uint64_t band_plan);
// "Predefinito" / "Predefinita" (the empty name) first, then every device name.
ComboContents<std::string> device_combo(const std::string& current,
                                        const std::vector<std::string>& names,
                                        std::string_view default_text);
inline constexpr std::string_view DEFAULT_INPUT = "Predefinito";
inline constexpr std::string_view DEFAULT_OUTPUT = "Predefinita";

// The library row's text, and whether "Automatica" is offered.
struct LibraryRow {
  std::string text;
  bool automatic_button = false;
};
LibraryRow library_row(const std::string& perseus_dll,
                       const std::optional<std::filesystem::path>& found);

std::string_view lo_label(bool perseus);
std::string_view radio_help_text(bool perseus);

// What the window asked for in one frame; carried out right after it.
struct SettingsRequests {
  bool open = true;  // the close button clears it
  bool refresh = false;
  bool ok = false;
  bool cancel = false;
  bool browse_dll = false;
};

// "Sfoglia…": the chosen file into the edit copy's perseus_dll; a path that is not UTF-8 text
// is refused with a message.
void browse_perseus_dll(App& app);

// Refresh, close, "OK", in this order.
void apply_settings_requests(App& app, const SettingsRequests& requests);

// "OK": the fields the window changed since it opened go into the live settings, the source
// restarts when needed (not while a file plays), the output device switches, the parameters
// are pushed, settings.json is saved and the window closes.
void apply_settings_ok(App& app);

}  // namespace koral
