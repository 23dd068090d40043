/*
 * Turns the pool's decoders into plain values for display and feeds the calls they heard into the
 * call map. publish_decoders fixes the order: one snapshot per decoder, duplicate best calls
 * removed, the surviving calls entered in the map, old entries expired, and the sort last.
 * De-duplication has to precede the map update, or two decoders hearing one call would overwrite
 * each other's frequency there. It also has to precede the sort, because pool order settles equal
 * ages. The decoders are only read; the call map is what changes.
 */
#include "engine/snapshots.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

#include "engine/level_order.hpp"
#include "engine/pipeline.hpp"
#include "morse/callsign.hpp"
#include "platform/utc.hpp"

namespace koral {
namespace {

constexpr std::size_t CQ_WORDS = 16;
constexpr std::size_t REPORT_WORDS = 12;  // also the words searched for QRL
constexpr std::array<std::string_view, 4> CALLING_WORDS = {"CQ", "QRZ", "QRZ?", "TEST"};

// The index of the first of the last k words.
std::size_t first_of_last(const std::deque<std::string>& words, std::size_t k) {
  // The test keeps the unsigned subtraction from wrapping: 20 words with k = 16 give 4, while 10
  // words give 0, so all are searched.
  return words.size() > k ? words.size() - k : 0;
}

void add_word_flags(DecoderSnapshot& s, const std::deque<std::string>& words) {
  for (std::size_t i = first_of_last(words, CQ_WORDS); i < words.size(); ++i) {
    // Whole words are compared, which is why QRZ is listed both with and without its question
    // mark.
    if (std::find(CALLING_WORDS.begin(), CALLING_WORDS.end(), words[i]) != CALLING_WORDS.end()) {
      s.cq = true;
      break;
    }
  }
  // Unlike the other flags, this one searches all the words kept. It starts at 1 because each step
  // looks at the word before, which also covers an empty list.
  if (s.best_call) {
    for (std::size_t i = 1; i < words.size() && !s.de; ++i) {
      s.de = words[i] == *s.best_call && words[i - 1] == "DE";
    }
  }
  const std::size_t recent = first_of_last(words, REPORT_WORDS);
  // Runs backwards so that the newest report wins. Here i is one past the word examined, so the
  // unsigned counter can stop at 0 without wrapping.
  for (std::size_t i = words.size(); i > recent; --i) {
    if (is_report(words[i - 1])) {
      s.report = words[i - 1];
      break;
    }
  }
  for (std::size_t i = recent; i < words.size() && !s.qrl; ++i) {
    // A prefix match, so that "QRL?" counts as well.
    s.qrl = words[i].starts_with("QRL");
  }
}

}  // namespace

void sort_candidates(std::vector<TrackedCall>& calls) {
  // The first call after this sort becomes the best call. With counts 3, 3 and 2 and last words
  // 10, 40 and 50, the order is 40, 10, 50.
  std::sort(calls.begin(), calls.end(), [](const TrackedCall& a, const TrackedCall& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.last_word > b.last_word;
  });
}

DecoderSnapshot snapshot_decoder(const Pipeline& p, const Decoder& d) {
  DecoderSnapshot s;
  std::vector<TrackedCall> calls = call_candidates(d.calls);
  sort_candidates(calls);
  s.candidates.reserve(calls.size());
  for (TrackedCall& c : calls) s.candidates.push_back({std::move(c.call), c.count});
  if (!s.candidates.empty()) {
    s.best_call = s.candidates.front().call;
    s.verified = s.candidates.front().count >= 2;
  }
  add_word_flags(s, d.calls.words);

  s.text.reserve(d.text.size());
  d.text.append_to(s.text);
  s.id = d.id;
  s.freq_hz = bin_to_hz(p, d.bin);

  const MorseDecoder& m = d.morse;
  s.snr_db = snr_db(m);
  s.wpm = speed_wpm(m);
  const std::uint64_t since_mark =
      p.line_count >= m.last_mark_tick ? p.line_count - m.last_mark_tick : 0;
  s.age_s = static_cast<float>(since_mark) * SECONDS_PER_LINE;
  s.active = since_mark < ACTIVE_LINES;
  return s;
}

std::vector<DecoderSnapshot> build_snapshots(const Pipeline& p) {
  std::vector<DecoderSnapshot> out;
  out.reserve(p.decoders.size());
  for (const Decoder& d : p.decoders) out.push_back(snapshot_decoder(p, d));
  return out;
}

void remove_candidate(std::vector<CallCandidate>& candidates, std::string_view call) {
  std::erase_if(candidates, [&](const CallCandidate& c) { return c.call == call; });
}

void dedupe_best_calls(std::vector<DecoderSnapshot>& snapshots) {
  std::unordered_map<std::string, std::size_t> winner;
  winner.reserve(snapshots.size());
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    const DecoderSnapshot& s = snapshots[i];
    if (!s.best_call) continue;
    const auto [it, inserted] = winner.try_emplace(*s.best_call, i);
    // Strictly younger only: on equal ages the earlier snapshot keeps the call.
    if (!inserted && s.age_s < snapshots[it->second].age_s) it->second = i;
  }
  // A second pass is needed because a winner is final only once every snapshot has been compared.
  // Each best call still present was entered by the first pass, so at() finds it.
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    DecoderSnapshot& s = snapshots[i];
    if (!s.best_call || winner.at(*s.best_call) == i) continue;
    // Must come before the reset, since the argument is a view into best_call. The next candidate
    // is not promoted: the snapshot stays without a best call.
    remove_candidate(s.candidates, *s.best_call);
    s.best_call.reset();
    s.verified = false;
  }
}

std::string utc_stamp(std::int64_t now) {
  // The remainder of a negative time is negative in C++, so a day is added and the remainder taken
  // again: -1 becomes 86399, which reads 2359.
  const std::int64_t s = ((now % 86400) + 86400) % 86400;
  const auto hour = static_cast<int>(s / 3600);
  const auto minute = static_cast<int>(s % 3600 / 60);
  return {static_cast<char>('0' + hour / 10), static_cast<char>('0' + hour % 10),
          static_cast<char>('0' + minute / 10), static_cast<char>('0' + minute % 10)};
}

void update_call_map(CallMap& calls, std::span<const DecoderSnapshot> snapshots, std::int64_t now) {
  const std::string stamp = utc_stamp(now);
  for (const DecoderSnapshot& s : snapshots) {
    // Written as a negated comparison so that a NaN age is rejected too.
    if (!s.best_call || !s.verified || !(s.age_s <= CALL_ADMISSION_AGE_S)) continue;
    // An existing entry is left untouched here; the frequency and last_seen are then set below for
    // old and new entries alike.
    const auto [it, inserted] = calls.try_emplace(
        *s.best_call,
        CallEntry{.call = *s.best_call, .utc = stamp, .last_seen = now, .utc_set_at = now});
    CallEntry& e = it->second;
    e.freq_hz = s.freq_hz;
    e.last_seen = now;
    // The time of day stays that of the first sighting until the call is heard again
    // a quarter of an hour or more after it was set.
    if (seconds_since(now, e.utc_set_at) >= UTC_REFRESH_S) {
      // Both change together, so the next quarter of an hour counts from the new stamp.
      e.utc = stamp;
      e.utc_set_at = now;
    }
  }
}

void sort_snapshots(std::vector<DecoderSnapshot>& snapshots) {
  // NaN needs its own place in the order: with a plain less-than it would break the strict weak
  // ordering the sort relies on.
  std::stable_sort(snapshots.begin(), snapshots.end(),
                   [](const DecoderSnapshot& a, const DecoderSnapshot& b) {
                     return nan_last_less(a.freq_hz, b.freq_hz);
                   });
}

void sort_calls(std::vector<CallEntry>& calls) {
  std::stable_sort(calls.begin(), calls.end(), [](const CallEntry& a, const CallEntry& b) {
    return nan_last_less(a.freq_hz, b.freq_hz);
  });
}

std::vector<DecoderSnapshot> publish_decoders(Pipeline& p, std::int64_t now) {
  std::vector<DecoderSnapshot> snapshots = build_snapshots(p);
  dedupe_best_calls(snapshots);
  update_call_map(p.calls, snapshots, now);
  expire_calls(p.calls, now);
  sort_snapshots(snapshots);
  return snapshots;
}

std::vector<DecoderSnapshot> publish_decoders(Pipeline& p) {
  const std::uint64_t now = unix_now();
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // Limited before the cast, as a larger unsigned value would turn into a negative time.
  return publish_decoders(p, static_cast<std::int64_t>(std::min(now, max)));
}

std::vector<CallEntry> call_list(const CallMap& calls) {
  std::vector<CallEntry> out;
  out.reserve(calls.size());
  for (const auto& [call, entry] : calls) out.push_back(entry);
  sort_calls(out);
  return out;
}

}  // namespace koral
