// Receiver engine: the input sources a start can name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace koral {

// Stored by these names. A played file (`File`) is started from its own window; a stored
// `File` starts the demonstration band.
enum class Source : std::uint8_t { Demo, Soundcard, File, Perseus };

std::string_view source_name(Source source);
// The source of a stored name, matched case for case.
std::optional<Source> source_from_name(std::string_view name);

}  // namespace koral
