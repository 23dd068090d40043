// Any QTR text and playback position from a file: the clock must neither overflow nor fail,
// and a clock it shows is a time of day.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace koral;
  std::uint64_t position = 0;
  std::uint32_t rate = 0;
  if (size < sizeof position + sizeof rate) return 0;
  std::memcpy(&position, data, sizeof position);
  std::memcpy(&rate, data + sizeof position, sizeof rate);
  const std::size_t head = sizeof position + sizeof rate;
  const std::string value(reinterpret_cast<const char*>(data + head), size - head);
  const std::vector<InfoEntry> info = {{"QTR", value}};
  const auto clock = playback_clock(info, position, rate);
  if (!clock) return 0;
  const std::string& t = *clock;
  const auto two = [&](std::size_t at, int limit) {
    return t[at] >= '0' && t[at] <= '9' && t[at + 1] >= '0' && t[at + 1] <= '9' &&
           (t[at] - '0') * 10 + (t[at + 1] - '0') < limit;
  };
  if (t.size() != 12 || !two(0, 24) || t[2] != ':' || !two(3, 60) || t[5] != ':' || !two(6, 60) ||
      t.substr(8) != " UTC") {
    std::abort();
  }
  return 0;
}
