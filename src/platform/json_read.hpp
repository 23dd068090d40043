// Thin platform layer: a strict JSON reader for the program's files.
//
// It reads one value at a time from a text held in memory, so that the callers can apply their
// own rules (which keys, which types, what a repeated key means). It accepts exactly RFC 8259:
// white space is space, tab, line feed and carriage return (a byte-order mark is not), no
// comments, no trailing commas, strings of well-formed UTF-8. Nested values are skipped without
// recursion, so no depth of nesting can exhaust the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace koral {

// A number as it stands in the text, checked against the JSON grammar.
struct JsonNumber {
  std::string_view text;
  bool negative = false;
  bool integer = false;  // no fraction and no exponent
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // The next byte after white space, or 0 at the end of the text.
  char peek();
  // Takes `c` when it is the next byte after white space.
  bool take(char c);
  // Nothing but white space is left.
  bool at_end();

  bool read_string(std::string& out);
  bool read_number(JsonNumber& out);
  // `true`, `false` or `null`.
  bool read_word(std::string_view word);
  // Any well-formed value, nested to any depth.
  bool skip_value();

 private:
  bool scan_string(std::string* out);
  bool skip_scalar();
  bool skip_key_and_colon();

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Typed values; each fails on any other type or on a value outside the type's range. Integers
// must be written as JSON integers (no fraction, no exponent); floats take any number, but
// never one too large for their width. A number too small for its width reads as zero.
bool json_read(JsonReader& in, bool& value);
bool json_read(JsonReader& in, std::string& value);
bool json_read(JsonReader& in, std::uint32_t& value);
bool json_read(JsonReader& in, std::uint64_t& value);
bool json_read(JsonReader& in, std::int32_t& value);
bool json_read(JsonReader& in, std::int64_t& value);
bool json_read(JsonReader& in, double& value);
bool json_read(JsonReader& in, float& value);

// Reads an object; for each entry, on_entry(key) must read the entry's value.
template <class F>
bool read_json_object(JsonReader& in, F&& on_entry) {
  if (!in.take('{')) return false;
  if (in.take('}')) return true;
  std::string key;
  do {
    if (in.peek() != '"' || !in.read_string(key) || !in.take(':')) return false;
    if (!on_entry(std::string_view(key))) return false;
  } while (in.take(','));
  return in.take('}');
}

// Reads an array; on_element(index) must read each element.
template <class F>
bool read_json_array(JsonReader& in, F&& on_element) {
  if (!in.take('[')) return false;
  if (in.take(']')) return true;
  std::size_t index = 0;
  do {
    if (!on_element(index++)) return false;
  } while (in.take(','));
  return in.take(']');
}

// The name of an enum value: a string, or an object with one entry whose key is the name and
// whose value is null.
bool read_json_enum_name(JsonReader& in, std::string& name);

}  // namespace koral
