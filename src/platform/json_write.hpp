// Thin platform layer: the JSON writing helpers of the program's files. Every byte of those
// files is fixed, so the values are written by hand rather than by a general serialiser.
//
// Numbers take the shortest decimal that reads back to the same value of their own width; a
// whole value keeps ".0"; the exponent form is used only outside a range of decimal exponents
// (-5 to 15 for 64-bit values, -6 to 12 for 32-bit ones) and has no leading zeros or "+0".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace koral {

// A JSON string: `"` and `\` escaped, U+0000..U+001F as \b \t \n \f \r or \u00xx, everything
// else as it is. Bytes that are not UTF-8 are written as U+FFFD, so the file stays readable.
void json_write_string(std::string& out, std::string_view text);

void json_write(std::string& out, bool value);
void json_write(std::string& out, std::uint32_t value);
void json_write(std::string& out, std::uint64_t value);
void json_write(std::string& out, std::int32_t value);
void json_write(std::string& out, std::int64_t value);
// JSON has no form for a non-finite number; 0.0 stands in for one so that the file still reads.
void json_write(std::string& out, double value);
void json_write(std::string& out, float value);
inline void json_write(std::string& out, const std::string& text) { json_write_string(out, text); }
// A literal would otherwise pick the bool overload.
void json_write(std::string& out, const char* text) = delete;

}  // namespace koral
