// Any text as a decoder's words (split at spaces; the first line is the watch list): the
// call-sign and report tests judge every word, and a call tracker counts them. Nothing may
// crash, and what is taken as a call sign has a call sign's shape.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morse/call_tracker.hpp"
#include "morse/callsign.hpp"

namespace {

bool is_call_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/';
}

void check_word(std::string_view word) {
  using namespace koral;
  const std::string_view trimmed = trim_call_punctuation(word);
  if (!trimmed.empty() && word.find(trimmed) == std::string_view::npos) __builtin_trap();
  if (is_callsign(word) != is_callsign(trimmed)) __builtin_trap();
  if (is_callsign(word)) {
    if (trimmed.size() < 3 || trimmed.size() > 12) __builtin_trap();
    if (!std::all_of(trimmed.begin(), trimmed.end(), is_call_character)) __builtin_trap();
    if (!has_letter(trimmed)) __builtin_trap();
  }
  (void)is_report(word);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace koral;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> watch;
  const std::size_t feed = text.find('\n');
  if (feed != std::string_view::npos) {
    watch.emplace_back(text.substr(0, feed));
    text.remove_prefix(feed + 1);
  }
  CallTracker tracker = call_tracker_new();
  std::size_t words = 0;
  while (!text.empty()) {
    const std::size_t space = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, space);
    text.remove_prefix(std::min(space + 1, text.size()));
    if (word.empty()) continue;
    check_word(word);
    add_word(tracker, word, watch);
    ++words;
  }
  for (const TrackedCall& c : call_candidates(tracker)) {
    if (c.count == 0 || c.count > words || c.last_word > tracker.word_count) __builtin_trap();
  }
  return 0;
}
