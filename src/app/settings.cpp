/*
 * Turns the settings record into JSON text and back, and merges edits made on a copy into another
 * record. Writing, reading and merging all run over one table that pairs file keys with pointers
 * to fields, so they agree on which fields exist. Loading takes the file's bytes through the
 * parser and falls back on the folder's defaults; saving builds the text first and hands it to an
 * atomic file write.
 */
#include "app/settings.hpp"

#include <array>
#include <cmath>
#include <system_error>
#include <type_traits>
#include <variant>

#include "app/data_folder.hpp"
#include "platform/atomic_file.hpp"
#include "platform/json_enum.hpp"
#include "platform/json_record.hpp"
#include "platform/path_text.hpp"

namespace koral {

namespace {

// Both directions use this table, so the name written for a filter is the one looked up on
// reading. A new enumerator needs a row here and a larger count.
constexpr EnumNames<LabelFilter, 3> LABEL_FILTER_NAMES{{
    {LabelFilter::Verified, "Verified"},
    {LabelFilter::All, "All"},
    {LabelFilter::Raw, "Raw"},
}};

}  // namespace

// The enums' file forms, beside the other json_read / json_write overloads of namespace koral
// where the record tables find them.
static void json_write(std::string& out, Source value) {
  json_write_string(out, source_name(value));
}

static void json_write(std::string& out, LabelFilter value) {
  json_write_string(out, label_filter_name(value));
}

static bool json_read(JsonReader& in, Source& value) {
  return read_json_enum(in, value, source_from_name);
}

static bool json_read(JsonReader& in, LabelFilter& value) {
  return read_json_enum(in, value, label_filter_from_name);
}

namespace {

using SettingsMember =
    std::variant<Source Settings::*, LabelFilter Settings::*, std::string Settings::*,
                 bool Settings::*, std::uint32_t Settings::*, std::uint64_t Settings::*,
                 std::int32_t Settings::*, float Settings::*, double Settings::*>;

// Row order is the key order in the written file. A field without a row is neither saved, loaded
// nor merged, and a field of a new type also needs an alternative in SettingsMember.
constexpr auto SETTINGS_KEYS = std::to_array<JsonKey<Settings, SettingsMember>>({
    {"source", &Settings::source},
    {"input_device", &Settings::input_device},
    {"output_device", &Settings::output_device},
    {"sample_rate", &Settings::sample_rate},
    {"lo_hz", &Settings::lo_hz},
    {"iq_swap", &Settings::iq_swap},
    {"pitch", &Settings::pitch},
    {"volume", &Settings::volume},
    {"filter_bw", &Settings::filter_bw},
    {"rx_hz", &Settings::rx_hz},
    {"hz_per_px", &Settings::hz_per_px},
    {"brightness", &Settings::brightness},
    {"contrast", &Settings::contrast},
    {"gamma", &Settings::gamma},
    {"label_filter", &Settings::label_filter},
    {"show599", &Settings::show599},
    {"band_plan", &Settings::band_plan},
    {"cw_only", &Settings::cw_only},
    {"adaptive_decoders", &Settings::adaptive_decoders},
    {"max_decoders", &Settings::max_decoders},
    {"call", &Settings::call},
    {"name", &Settings::name},
    {"qth", &Settings::qth},
    {"grid", &Settings::grid},
    {"rec_folder", &Settings::rec_folder},
    {"last_played", &Settings::last_played},
    {"last_recorded", &Settings::last_recorded},
    {"watch_list", &Settings::watch_list},
    {"rel_scale", &Settings::rel_scale},
    {"nb", &Settings::nb},
    {"anticlick", &Settings::anticlick},
    {"mute", &Settings::mute},
    {"always_on_top", &Settings::always_on_top},
    {"rx_locked", &Settings::rx_locked},
    {"follow_rx", &Settings::follow_rx},
    {"blind", &Settings::blind},
    {"perseus_dll", &Settings::perseus_dll},
    {"perseus_atten_db", &Settings::perseus_atten_db},
    {"perseus_preamp", &Settings::perseus_preamp},
    {"perseus_dither", &Settings::perseus_dither},
    {"perseus_presel", &Settings::perseus_presel},
    {"dark_mode", &Settings::dark_mode},
});

}  // namespace

std::string_view label_filter_name(LabelFilter filter) {
  return enum_name(LABEL_FILTER_NAMES, filter);
}

std::optional<LabelFilter> label_filter_from_name(std::string_view name) {
  return enum_from_name(LABEL_FILTER_NAMES, name);
}

Settings default_settings(const std::filesystem::path& folder) {
  Settings s;
  s.rec_folder = path_to_utf8(folder / "Recordings");
  return s;
}

Settings default_settings() { return default_settings(data_folder()); }

Settings clone_settings(const Settings& settings) { return settings; }

// With volume 0.5 in base and 0.8 in edited, into takes 0.8. A pitch that meanwhile went from 500
// to 600 in into alone stays 600, because edited and base still agree on it.
void apply_changed_fields(Settings& into, const Settings& base, const Settings& edited) {
  for (const auto& key : SETTINGS_KEYS) {
    std::visit(
        [&](auto member) {
          // NaN compares unequal even to itself, so a NaN on either side counts as a change.
          if (edited.*member != base.*member) into.*member = edited.*member;
        },
        key.member);
  }
}

std::string settings_json(const Settings& settings) {
  // A non-finite float has no JSON form and would make the whole file unreadable: its key's
  // default stands in for it.
  Settings finite = settings;
  // The member initialisers are enough here: rec_folder is empty in this record, but only
  // floating-point fields are taken from it. A NaN volume is thus written as 0.5.
  const Settings defaults;
  for (const auto& key : SETTINGS_KEYS) {
    std::visit(
        [&](auto member) {
          using Field = std::remove_reference_t<decltype(finite.*member)>;
          if constexpr (std::is_floating_point_v<Field>) {
            if (!std::isfinite(finite.*member)) finite.*member = defaults.*member;
          }
        },
        key.member);
  }
  std::string out;
  out.reserve(128);
  write_json_record(out, finite, SETTINGS_KEYS, JSON_PRETTY);
  return out;
}

std::optional<Settings> parse_settings(std::string_view text, const Settings& defaults) {
  JsonReader in(text);
  Settings settings = defaults;
  // Anything left after the record is a failure too. The partly filled copy is then dropped, so
  // the caller gets a complete record or nothing.
  if (!read_json_record(in, settings, SETTINGS_KEYS) || !in.at_end()) return std::nullopt;
  return settings;
}

LoadedSettings read_settings(const std::filesystem::path& folder) {
  Settings defaults = default_settings(folder);
  DataFileContent content = read_data_file(folder / SETTINGS_FILE_NAME);
  if (content.found != DataFileFound::Read) {
    // Every result other than Read gives the defaults, but only Unreadable raises not_loaded.
    return {.settings = std::move(defaults),
            .not_loaded = content.found == DataFileFound::Unreadable};
  }
  // The parser fills its own copy, so defaults is still whole for the move below when the text is
  // rejected.
  std::optional<Settings> settings = parse_settings(content.bytes, defaults);
  if (!settings) return {.settings = std::move(defaults), .not_loaded = true};
  return {.settings = std::move(*settings)};
}

// Drops not_loaded; a caller that may save over the file needs read_settings to learn that it
// failed to load.
Settings load_settings(const std::filesystem::path& folder) {
  return read_settings(folder).settings;
}

Status save_settings(const Settings& settings, const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);  // a failure shows in the write
  return write_file_atomically(folder / SETTINGS_FILE_NAME, settings_json(settings));
}

}  // namespace koral
