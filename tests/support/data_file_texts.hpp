// Texts of the program's own data files for the tests of their limits.
#pragma once

#include <cstddef>
#include <string>

namespace koral::test {

// A well-formed callsigns.json longer than `bytes`: every entry one call heard at `last_seen`.
inline std::string call_list_longer_than(std::size_t bytes, long long last_seen) {
  const std::string entry = R"({"call":"K1A","freq_hz":7030000,"utc":"0708","last_seen":)" +
                            std::to_string(last_seen) + R"(,"utc_set_at":0})";
  std::string text = "[" + entry;
  while (text.size() < bytes) text += "," + entry;
  return text + "]";
}

}  // namespace koral::test
