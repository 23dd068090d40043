// Thin platform layer: records read from and written to JSON through a table of keys.
//
// A record's table names each field's key and points at the field; the same table serves the
// writer (keys in table order) and the reader (an object with the keys in any order, unknown
// keys skipped and a repeated key refused, or an array of the values in table order).
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/json_read.hpp"
#include "platform/json_write.hpp"

namespace koral {

// Member: a std::variant of pointers to the record's data members. Each field type needs a
// json_read and a json_write overload, found by argument-dependent lookup.
template <class Record, class Member>
struct JsonKey {
  std::string_view name;
  Member member;
};

// What stands around the entries of a written object.
struct JsonStyle {
  std::string_view before_key;
  std::string_view after_key;
  std::string_view close;
};
// One entry a line, two spaces in.
inline constexpr JsonStyle JSON_PRETTY{"\n  ", ": ", "\n}"};
inline constexpr JsonStyle JSON_COMPACT{"", ":", "}"};

template <class Record, class Member, std::size_t N>
void write_json_record(std::string& out, const Record& record,
                       const std::array<JsonKey<Record, Member>, N>& keys, const JsonStyle& style) {
  out += '{';
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) out += ',';
    out += style.before_key;
    json_write_string(out, keys[i].name);
    out += style.after_key;
    std::visit([&](auto member) { json_write(out, record.*member); }, keys[i].member);
  }
  out += style.close;
}

// Reads the fields into `record`, leaving the fields the text does not give as they were.
// Gives which keys were given, or nothing when the text breaks a rule; `record` may then be
// partly overwritten.
template <class Record, class Member, std::size_t N>
std::optional<std::bitset<N>> read_json_record(JsonReader& in, Record& record,
                                               const std::array<JsonKey<Record, Member>, N>& keys) {
  std::bitset<N> given;
  const auto read_field = [&](std::size_t i) {
    given.set(i);
    return std::visit([&](auto member) { return json_read(in, record.*member); }, keys[i].member);
  };
  bool ok = false;
  switch (in.peek()) {
    case '{':
      ok = read_json_object(in, [&](std::string_view key) {
        for (std::size_t i = 0; i < N; ++i) {
          if (keys[i].name == key) return !given[i] && read_field(i);
        }
        return in.skip_value();
      });
      break;
    case '[':
      ok = read_json_array(in, [&](std::size_t i) { return i < N && read_field(i); });
      break;
    default:
      break;
  }
  if (!ok) return std::nullopt;
  return given;
}

}  // namespace koral
