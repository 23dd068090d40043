// Morse module: the call tracker of one decoder, which keeps its last words and counts the
// call signs among them.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace koral {

inline constexpr std::size_t TRACKED_WORDS = 60;
// A call is forgotten once its last occurrence lies more than this many words back.
inline constexpr uint64_t CALL_MEMORY_WORDS = 120;

struct CallTracker {
  std::deque<std::string> words;  // oldest first, at most TRACKED_WORDS
  // Both maps always hold the same calls.
  std::unordered_map<std::string, uint32_t> counts;
  std::unordered_map<std::string, uint64_t> last_word;  // number of the word last heard as
  uint64_t word_count = 0;                              // the first word is number 1
};

struct TrackedCall {
  std::string call;
  uint32_t count;
  uint64_t last_word;
};

CallTracker call_tracker_new();

// One completed word of the decoder. A call sign counts by its form without stray ".", ","
// and "?" at its ends; a word equal to one of watch_calls counts as it is.
void add_word(CallTracker& tracker, std::string_view word,
              std::span<const std::string> watch_calls);

// One record per remembered call, in the map's order.
std::vector<TrackedCall> call_candidates(const CallTracker& tracker);

}  // namespace koral
