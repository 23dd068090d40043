// Receiver engine: the list of call signs heard, its expiry and its file callsigns.json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace koral {

struct CallEntry {
  std::string call;             // as decoded (upper case)
  double freq_hz = 0.0;         // frequency of the decoder that heard it
  std::string utc;              // HHMM, UTC, when the entry was logged
  std::int64_t last_seen = 0;   // Unix seconds
  std::int64_t utc_set_at = 0;  // Unix seconds when `utc` was last set

  bool operator==(const CallEntry&) const = default;
};

// Keyed by the entry's call.
using CallMap = std::map<std::string, CallEntry>;

// An entry not heard for longer than this is dropped; one heard exactly this long ago stays.
inline constexpr std::int64_t CALL_EXPIRY_S = 600;

// now - then, saturated to the 64-bit range: file values and the clock may lie anywhere in it.
std::int64_t seconds_since(std::int64_t now, std::int64_t then);

// The list as compact JSON, in the order given.
std::string calls_json(std::span<const CallEntry> entries);
// The list a callsigns.json text holds, or nothing when any rule of the file is broken.
std::optional<std::vector<CallEntry>> parse_calls(std::string_view text);

inline constexpr std::string_view CALLS_FILE_NAME = "callsigns.json";

// What the load of callsigns.json found.
struct LoadedCalls {
  std::vector<CallEntry> entries{};  // none when the file did not load
  // A file stood there that did not load (unreadable, too large, breaking a rule): it still
  // holds what the user had, and nothing may replace it before it is kept elsewhere.
  bool not_loaded = false;
};

// The list of `file` (the data folder's "callsigns.json") as it stands, stale entries included.
LoadedCalls read_calls(const std::filesystem::path& file);

// Writes the list to `file`, creating its folder; the old file is replaced in one step. Says
// why when it cannot.
Status save_calls(const std::filesystem::path& file, std::span<const CallEntry> entries);
// The entries of `file` not yet stale at `now` (Unix seconds); an unreadable file gives none.
CallMap load_calls(const std::filesystem::path& file, std::int64_t now);
// The same at the system clock's time.
CallMap load_calls(const std::filesystem::path& file);

// The map of a loaded list: stale entries skipped, a later entry for a call replacing an
// earlier one.
CallMap calls_from_list(std::span<const CallEntry> entries, std::int64_t now);
// Drops the entries that have gone stale at `now`.
void expire_calls(CallMap& calls, std::int64_t now);

}  // namespace koral
