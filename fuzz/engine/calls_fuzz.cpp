// Any bytes as callsigns.json: the reader must neither crash nor allocate without bound, and a
// list it accepts must be written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/call_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace koral;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto entries = parse_calls(text);
  if (!entries) return 0;
  const std::string written = calls_json(*entries);
  const auto again = parse_calls(written);
  if (!again || *again != *entries || calls_json(*again) != written) std::abort();
  calls_from_list(*entries, 1'700'000'000);
  return 0;
}
