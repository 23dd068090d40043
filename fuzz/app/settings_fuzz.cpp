// Any bytes as settings.json: the reader must neither crash nor allocate without bound, and a
// record it accepts must be written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace koral;
  static const Settings defaults = default_settings("fuzz");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<Settings> settings = parse_settings(text, defaults);
  if (!settings) return 0;
  const std::string written = settings_json(*settings);
  const std::optional<Settings> again = parse_settings(written, defaults);
  if (!again || *again != *settings || settings_json(*again) != written) std::abort();
  return 0;
}
