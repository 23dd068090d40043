// Receiver engine: the decoder snapshots that the user interface sees in place of the decoders
// (what each one heard: its call candidates, best call, report, CQ, DE and QRL), and the upkeep
// of the call map from them.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/call_list.hpp"
#include "engine/decoder_pool.hpp"
#include "morse/call_tracker.hpp"

namespace koral {

struct Pipeline;

inline constexpr float SECONDS_PER_LINE = 0.005f;
inline constexpr std::uint64_t ACTIVE_LINES = 200;  // 1 s
inline constexpr float CALL_ADMISSION_AGE_S = 2.0f;
inline constexpr std::int64_t UTC_REFRESH_S = 900;

struct CallCandidate {
  std::string call;
  std::uint32_t count = 0;  // occurrences among the decoder's recent words

  bool operator==(const CallCandidate&) const = default;
};

struct DecoderSnapshot {
  std::vector<CallCandidate> candidates;  // highest count first, then the most recently heard
  std::optional<std::string> best_call;   // absent too when another decoder holds the call
  std::optional<std::string> report;      // the newest report among the last 12 words
  bool verified = false;                  // the best call was counted at least twice
  bool cq = false;
  bool de = false;
  bool qrl = false;
  std::vector<TextEntry> text;  // oldest first
  std::uint64_t id = 0;
  double freq_hz = 0.0;
  float snr_db = 0.0f;
  float wpm = 0.0f;
  float age_s = 0.0f;   // since the last key-down tick
  bool active = false;  // keyed within the last second
};

// Count descending, then last word number descending.
void sort_candidates(std::vector<TrackedCall>& calls);

DecoderSnapshot snapshot_decoder(const Pipeline& p, const Decoder& d);

// One per decoder, in pool order.
std::vector<DecoderSnapshot> build_snapshots(const Pipeline& p);

// Removes every candidate with this call, keeping the order of the rest.
void remove_candidate(std::vector<CallCandidate>& candidates, std::string_view call);

// Leaves each best call on one snapshot only: the one heard most recently, the earlier in the
// list on equal ages. The others lose it, its candidate and their verified flag.
void dedupe_best_calls(std::vector<DecoderSnapshot>& snapshots);

// The UTC time of day of Unix seconds `now` as HHMM.
std::string utc_stamp(std::int64_t now);

// Enters or refreshes every verified best call keyed within the last 2 s; `now` is Unix
// seconds.
void update_call_map(CallMap& calls, std::span<const DecoderSnapshot> snapshots, std::int64_t now);

// Stable sorts by freq_hz ascending, NaN last.
void sort_snapshots(std::vector<DecoderSnapshot>& snapshots);
void sort_calls(std::vector<CallEntry>& calls);

// The snapshots of every decoder, de-duplicated and sorted by frequency, after entering their
// calls into the pipeline's call map and expiring stale entries at `now` (Unix seconds).
std::vector<DecoderSnapshot> publish_decoders(Pipeline& p, std::int64_t now);
// The same at the system clock's time.
std::vector<DecoderSnapshot> publish_decoders(Pipeline& p);

// The published call list: every entry of the map, sorted with sort_calls.
std::vector<CallEntry> call_list(const CallMap& calls);

}  // namespace koral
