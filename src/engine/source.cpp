/*
 * Converts input sources to their stored names and back through one table, so both directions
 * agree; a new source needs a row here.
 */
#include "engine/source.hpp"

#include "platform/json_enum.hpp"

namespace koral {

namespace {
constexpr EnumNames<Source, 4> SOURCE_NAMES{{
    {Source::Demo, "Demo"},
    {Source::Soundcard, "Soundcard"},
    {Source::File, "File"},
    {Source::Perseus, "Perseus"},
}};
}  // namespace

std::string_view source_name(Source source) { return enum_name(SOURCE_NAMES, source); }

std::optional<Source> source_from_name(std::string_view name) {
  return enum_from_name(SOURCE_NAMES, name);
}

}  // namespace koral
