/*
 * Appends JSON values to the end of a caller's string. Integers go straight through std::to_chars,
 * while floating-point values are printed in scientific form, split into digits and exponent, and
 * laid out again under the exponent limits their overload passes in. Strings are walked byte by
 * byte, with utf8_sequence_length measuring whatever lies outside ASCII.
 */
#include "platform/json_write.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "platform/utf8.hpp"

namespace koral {

namespace {

template <class Int>
void write_integer(std::string& out, Int value) {
  // A 64-bit value takes at most 20 characters with its sign, so to_chars cannot run out of room
  // and its error code is not looked at.
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  out.append(buf, end);
}

// Shortest round-trip digits from the scientific form, laid out by the exponent rule.
template <class Float>
void write_float(std::string& out, Float value, int min_fixed_exp, int max_fixed_exp) {
  if (!std::isfinite(value)) {
    out += "0.0";
    return;
  }
  char buf[48];
  const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific).ptr;
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));  // "-d.ddde+XX"
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  // For -1250.0 the sign is already written and "1.25e+03" is left: digits become "125", exp 3 and
  // n 3.
  const std::size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  int exp = 0;
  const std::string_view exp_text = sci.substr(e_pos + 1);
  // from_chars takes a minus sign but stops at a plus, so a '+' is stepped over first.
  std::from_chars(exp_text.data() + (exp_text.front() == '+' ? 1 : 0),
                  exp_text.data() + exp_text.size(), exp);

  const int n = static_cast<int>(digits.size());
  if (exp >= min_fixed_exp && exp <= max_fixed_exp) {
    if (exp < 0) {
      out += "0.";
      // 0.00125 has digits "125" and exp -3, so two zeros follow the point.
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out += digits;
    } else if (exp + 1 >= n) {
      out += digits;
      // Digits "125" with exp 3 fill three of four whole places; one zero is added, giving 1250.0.
      // Zero itself has one digit and exp 0 and comes out as 0.0.
      out.append(static_cast<std::size_t>(exp + 1 - n), '0');
      out += ".0";
    } else {
      // 12.5 has digits "125" and exp 1, so the point falls after two digits.
      const auto point = static_cast<std::size_t>(exp) + 1;
      out.append(digits, 0, point);
      out += '.';
      out.append(digits, point);
    }
    return;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += exp < 0 ? "e-" : "e+";
  // Writing the exponent as an integer drops the zero that to_chars pads it with: 1e-07 becomes
  // 1e-7.
  write_integer(out, std::abs(exp));
}

}  // namespace

void json_write_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t n = utf8_sequence_length(text, i);
      if (n == 0) {
        // Just this one byte is replaced; reading resumes at the next, which may start a valid
        // sequence.
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(text, i, n);
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

void json_write(std::string& out, bool value) { out += value ? "true" : "false"; }
void json_write(std::string& out, std::uint32_t value) { write_integer(out, value); }
void json_write(std::string& out, std::uint64_t value) { write_integer(out, value); }
void json_write(std::string& out, std::int32_t value) { write_integer(out, value); }
void json_write(std::string& out, std::int64_t value) { write_integer(out, value); }
void json_write(std::string& out, double value) { write_float(out, value, -5, 15); }
void json_write(std::string& out, float value) { write_float(out, value, -6, 12); }

}  // namespace koral
