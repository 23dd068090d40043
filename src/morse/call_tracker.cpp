/*
 * Numbers the words of one decoder and remembers the call signs among them. add_word does both the
 * counting and the forgetting, so call_candidates just copies out what is left.
 */
#include "morse/call_tracker.hpp"

#include <algorithm>
#include <optional>

#include "morse/callsign.hpp"
#include "platform/utf8.hpp"

namespace koral {
namespace {

std::optional<std::string_view> accepted_call(std::string_view word,
                                              std::span<const std::string> watch_calls) {
  if (is_callsign(word)) return trim_call_punctuation(word);
  if (std::find(watch_calls.begin(), watch_calls.end(), word) != watch_calls.end()) return word;
  return std::nullopt;
}

}  // namespace

CallTracker call_tracker_new() { return CallTracker{}; }

void add_word(CallTracker& tracker, std::string_view word,
              std::span<const std::string> watch_calls) {
  word = trim_white_space(word);
  if (word.empty()) return;
  // Words that are not calls count too, since a call's age is measured in words.
  tracker.word_count += 1;
  if (const std::optional<std::string_view> call = accepted_call(word, watch_calls)) {
    std::string key(*call);
    tracker.counts[key] += 1;
    tracker.last_word[std::move(key)] = tracker.word_count;
  }
  tracker.words.emplace_back(word);
  if (tracker.words.size() > TRACKED_WORDS) tracker.words.pop_front();

  for (auto it = tracker.last_word.begin(); it != tracker.last_word.end();) {
    // A call last heard as word 10 survives word 130 (120 back) and goes at word 131.
    if (tracker.word_count - it->second > CALL_MEMORY_WORDS) {
      // The key belongs to the last_word entry, so counts is erased first, while it still exists.
      tracker.counts.erase(it->first);
      it = tracker.last_word.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<TrackedCall> call_candidates(const CallTracker& tracker) {
  std::vector<TrackedCall> out;
  out.reserve(tracker.counts.size());
  for (const auto& [call, count] : tracker.counts) {
    const auto last = tracker.last_word.find(call);
    out.push_back({call, count, last == tracker.last_word.end() ? 0 : last->second});
  }
  return out;
}

}  // namespace koral
