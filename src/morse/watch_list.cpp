/*
 * Reads the watch list line by line. next_watch_call shortens the caller's view as it goes, and
 * parse_watch_list repeats it on its own copy until nothing is left.
 */
#include "morse/watch_list.hpp"

#include "morse/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace koral {

std::optional<std::string> next_watch_call(std::string_view& lines) {
  while (!lines.empty()) {
    const std::size_t feed = lines.find('\n');
    std::string_view line = lines.substr(0, feed);
    if (feed == std::string_view::npos) {
      lines = {};
    } else {
      lines.remove_prefix(feed + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
    }
    // A line with nothing before its comment becomes empty here and is skipped.
    line = trim_white_space(line.substr(0, line.find("//")));
    if (line.empty()) continue;
    return to_upper(line);
  }
  return std::nullopt;
}

std::vector<std::string> parse_watch_list(std::string_view text) {
  std::vector<std::string> calls;
  while (std::optional<std::string> call = next_watch_call(text)) calls.push_back(std::move(*call));
  return calls;
}

}  // namespace koral
