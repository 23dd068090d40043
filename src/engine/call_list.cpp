/*
 * Turns the list of heard calls into JSON text and back, and drops entries by age. Saving goes
 * through calls_json into one atomic write; loading goes from the file's bytes through parse_calls
 * to calls_from_list, which builds the map. One key table serves both directions, so the written
 * and expected keys cannot drift apart.
 */
#include "engine/call_list.hpp"

#include <array>
#include <limits>
#include <system_error>
#include <variant>

#include "platform/atomic_file.hpp"
#include "platform/json_record.hpp"
#include "platform/utc.hpp"

namespace koral {

namespace {

using CallMember =
    std::variant<std::string CallEntry::*, double CallEntry::*, std::int64_t CallEntry::*>;
// Renaming or adding a key makes lists saved earlier fail to load, as parse_calls demands every
// key.
constexpr std::array<JsonKey<CallEntry, CallMember>, 5> CALL_KEYS{{
    {"call", &CallEntry::call},
    {"freq_hz", &CallEntry::freq_hz},
    {"utc", &CallEntry::utc},
    {"last_seen", &CallEntry::last_seen},
    {"utc_set_at", &CallEntry::utc_set_at},
}};

// A last_seen ahead of `now` gives a negative age, so such an entry is kept.
bool is_stale(const CallEntry& entry, std::int64_t now) {
  return seconds_since(now, entry.last_seen) > CALL_EXPIRY_S;
}

}  // namespace

std::int64_t seconds_since(std::int64_t now, std::int64_t then) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  // The sum cannot overflow, as `then` is negative here. With now = max and then = -1, now exceeds
  // max - 1 and the result is max.
  if (then < 0 && now > max + then) return max;
  if (then > 0 && now < min + then) return min;
  return now - then;
}

std::string calls_json(std::span<const CallEntry> entries) {
  std::string out = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ',';
    write_json_record(out, entries[i], CALL_KEYS, JSON_COMPACT);
  }
  out += ']';
  return out;
}

std::optional<std::vector<CallEntry>> parse_calls(std::string_view text) {
  JsonReader in(text);
  std::vector<CallEntry> entries;
  const bool ok = in.peek() == '[' && read_json_array(in, [&](std::size_t) {
                    CallEntry entry;
                    const auto given = read_json_record(in, entry, CALL_KEYS);
                    // One bad or incomplete entry rejects the whole list, not just itself.
                    if (!given || !given->all()) return false;
                    entries.push_back(std::move(entry));
                    return true;
                  });
  if (!ok || !in.at_end()) return std::nullopt;
  return entries;
}

Status save_calls(const std::filesystem::path& file, std::span<const CallEntry> entries) {
  std::error_code ec;
  // A failure shows in the write.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  return write_file_atomically(file, calls_json(entries));
}

LoadedCalls read_calls(const std::filesystem::path& file) {
  DataFileContent content = read_data_file(file);
  if (content.found != DataFileFound::Read) {
    // Only Unreadable sets the flag; any other outcome short of Read counts as an empty list.
    return {.not_loaded = content.found == DataFileFound::Unreadable};
  }
  std::optional<std::vector<CallEntry>> entries = parse_calls(content.bytes);
  if (!entries) return {.not_loaded = true};
  return {.entries = std::move(*entries)};
}

CallMap load_calls(const std::filesystem::path& file, std::int64_t now) {
  return calls_from_list(read_calls(file).entries, now);
}

CallMap load_calls(const std::filesystem::path& file) {
  const std::uint64_t now = unix_now();
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // Clamped before the cast, since a larger value would turn negative.
  return load_calls(file, static_cast<std::int64_t>(now < max ? now : max));
}

CallMap calls_from_list(std::span<const CallEntry> entries, std::int64_t now) {
  CallMap calls;
  for (const CallEntry& entry : entries) {
    // The age test comes first, so a stale duplicate never displaces a fresh entry before it.
    if (!is_stale(entry, now)) calls.insert_or_assign(entry.call, entry);
  }
  return calls;
}

void expire_calls(CallMap& calls, std::int64_t now) {
  std::erase_if(calls, [&](const auto& item) { return is_stale(item.second, now); });
}

}  // namespace koral
