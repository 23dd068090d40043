// Thin platform layer: enums stored by name in the program's JSON files.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/json_read.hpp"

namespace koral {

// Every value of an enum with its stored name.
template <class Enum, std::size_t N>
using EnumNames = std::array<std::pair<Enum, std::string_view>, N>;

template <class Enum, std::size_t N>
constexpr std::string_view enum_name(const EnumNames<Enum, N>& names, Enum value) {
  for (const auto& [v, name] : names) {
    if (v == value) return name;
  }
  return names[0].second;  // only for a value outside the enum
}

// Matched case for case.
template <class Enum, std::size_t N>
constexpr std::optional<Enum> enum_from_name(const EnumNames<Enum, N>& names,
                                             std::string_view name) {
  for (const auto& [value, stored] : names) {
    if (stored == name) return value;
  }
  return std::nullopt;
}

// Reads a stored name (read_json_enum_name's two forms); from_name(name) gives the value or
// nothing for a name that is none of the enum's.
template <class Enum, class FromName>
bool read_json_enum(JsonReader& in, Enum& value, FromName&& from_name) {
  std::string name;
  if (!read_json_enum_name(in, name)) return false;
  const std::optional<Enum> parsed = from_name(name);
  if (!parsed) return false;
  value = *parsed;
  return true;
}

}  // namespace koral
