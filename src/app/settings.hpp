// Start-up: the settings record of the program and its file settings.json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/source.hpp"
#include "platform/result.hpp"

namespace koral {

// What the station labels beside the waterfall show. Stored by these names.
enum class LabelFilter : std::uint8_t { Verified, All, Raw };

std::string_view label_filter_name(LabelFilter filter);
std::optional<LabelFilter> label_filter_from_name(std::string_view name);

// The fields in the order of the file's keys. Take a record from default_settings(): only
// there does rec_folder get its default.
struct Settings {
  Source source = Source::Demo;
  std::string input_device;   // empty: the system's default input
  std::string output_device;  // empty: the system's default output
  std::uint32_t sample_rate = 96000;
  double lo_hz = 7030000.0;
  bool iq_swap = false;
  float pitch = 500.0f;
  float volume = 0.5f;
  float filter_bw = 300.0f;
  double rx_hz = 7024180.0;
  double hz_per_px = 15.0;
  float brightness = 0.0f;
  float contrast = 0.5f;
  float gamma = 1.0f;
  LabelFilter label_filter = LabelFilter::Verified;
  bool show599 = true;
  std::uint64_t band_plan = 0;  // IARU region - 1
  bool cw_only = false;
  bool adaptive_decoders = true;
  std::uint64_t max_decoders = 120;
  std::string call;
  std::string name;
  std::string qth;
  std::string grid;
  std::string rec_folder;
  std::string last_played;
  std::string last_recorded;
  std::string watch_list = "// un nominativo per riga\n";
  bool rel_scale = false;
  bool nb = false;
  bool anticlick = true;
  bool mute = false;
  bool always_on_top = false;
  bool rx_locked = false;
  bool follow_rx = false;
  bool blind = false;
  std::string perseus_dll;  // empty: search for the driver
  std::uint32_t perseus_atten_db = 0;
  bool perseus_preamp = false;
  bool perseus_dither = false;
  std::int32_t perseus_presel = -1;  // -1 automatic, 0..9 a filter, 10 wide band
  bool dark_mode = true;

  bool operator==(const Settings&) const = default;
};

// The defaults, with rec_folder the data folder's "Recordings" as UTF-8 text.
Settings default_settings(const std::filesystem::path& data_folder);
Settings default_settings();

Settings clone_settings(const Settings& settings);

// Every field whose value in `edited` differs from its value in `base` is copied into `into`;
// the others keep the value `into` has. For edits made on a copy while the record went on
// changing elsewhere.
void apply_changed_fields(Settings& into, const Settings& base, const Settings& edited);

// The text of settings.json: every key in order, one a line.
std::string settings_json(const Settings& settings);
// The record a settings.json text holds, the keys it lacks taken from `defaults`; nothing when
// any rule of the file is broken.
std::optional<Settings> parse_settings(std::string_view text, const Settings& defaults);

inline constexpr std::string_view SETTINGS_FILE_NAME = "settings.json";

// What the load of settings.json found.
struct LoadedSettings {
  Settings settings;  // the file's record, or the defaults
  // A file stood there that did not load (unreadable, too large, breaking a rule): it still
  // holds what the user had, and nothing may replace it before it is kept elsewhere.
  bool not_loaded = false;
};

// The record of the folder's settings.json, or the defaults when it cannot be read or breaks
// any rule. Never fails.
LoadedSettings read_settings(const std::filesystem::path& data_folder);
Settings load_settings(const std::filesystem::path& data_folder);
// Writes the folder's settings.json, creating the folder; the old file is replaced in one step.
// Says why when it cannot.
Status save_settings(const Settings& settings, const std::filesystem::path& data_folder);

}  // namespace koral
