// Any text as the watch list the user types: every line through the comment rule and ICU's
// upper case. Nothing may crash, and each call is one line's text, never empty.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "morse/watch_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> calls = koral::parse_watch_list(text);
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (calls.size() > lines) __builtin_trap();
  for (const std::string& call : calls) {
    if (call.empty() || call.find('\n') != std::string::npos) __builtin_trap();
  }
  return 0;
}
