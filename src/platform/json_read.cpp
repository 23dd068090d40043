/*
 * Parses JSON by moving one position forward through the text; nothing rewinds it, so after a
 * failure the reader is no longer usable for another attempt at the same value. The JsonReader
 * methods check the grammar, and the json_read overloads add the range and type rules on top. A
 * number is first cut out as checked text and converted afterwards, so the conversions can rely on
 * its form. Reading and skipping a string share one scanner, which keeps both equally strict.
 */
#include "platform/json_read.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/utf8.hpp"

namespace koral {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The magnitude of an integer's digits, or false when it does not fit 64 bits.
bool integer_magnitude(const JsonNumber& n, std::uint64_t& out) {
  std::uint64_t value = 0;
  for (char c : n.text.substr(n.negative ? 1 : 0)) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so value never wraps. With 1844674407370955161 read so far, a
    // final 5 gives exactly 2^64 - 1 and passes; a final 6 lowers the bound to 1844674407370955160
    // and fails.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

// Whether a number that no double holds lies below the smallest one (rather than above the
// largest): the decimal exponent of its first significant digit is negative.
bool is_underflow(std::string_view text) {
  std::size_t i = text.front() == '-' ? 1 : 0;
  bool found = false;
  long long int_digits = 0;
  long long frac_zeros = 0;
  while (i < text.size() && is_digit(text[i])) {
    if (text[i] != '0') found = true;
    if (found) ++int_digits;
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) {
      if (!found && text[i] != '0') found = true;
      if (!found) ++frac_zeros;
      ++i;
    }
  }
  // The power of ten of the first significant digit: "123e-400" has three integer digits, so 2 -
  // 400 = -398, an underflow; "0.001" has two zeros after the point, so -3. Looking at the written
  // exponent alone would misjudge numbers with long runs of digits.
  long long exp10 = int_digits > 0 ? int_digits - 1 : -(frac_zeros + 1);
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool neg = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    long long e = 0;
    constexpr long long cap = 1'000'000'000;  // far past any double's range
    for (; i < text.size(); ++i) e = std::min(cap, e * 10 + (text[i] - '0'));
    exp10 += neg ? -e : e;
  }
  return exp10 < 0;
}

}  // namespace

// Moves past white space but not past the byte it returns, so calling it twice gives the same
// answer. A NUL byte in the text also gives 0, which is why at_end compares positions instead.
char JsonReader::peek() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
    ++pos_;
  }
  return 0;
}

bool JsonReader::take(char c) {
  if (peek() != c) return false;
  ++pos_;
  return true;
}

bool JsonReader::at_end() {
  peek();
  return pos_ == text_.size();
}

bool JsonReader::read_string(std::string& out) {
  out.clear();
  return scan_string(&out);
}

// Checks a string from its opening to its closing quote and decodes it into out; with a null out
// it only checks. On failure out may hold the part decoded so far.
bool JsonReader::scan_string(std::string* out) {
  if (!take('"')) return false;
  const auto append = [&](std::string_view bytes) {
    if (out) out->append(bytes);
  };
  const auto read_hex4 = [&](std::uint32_t& cp) {
    // pos_ never passes the end of the text, so this subtraction cannot wrap.
    if (text_.size() - pos_ < 4) return false;
    cp = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = hex_value(text_[pos_++]);
      if (h < 0) return false;
      cp = cp * 16 + static_cast<std::uint32_t>(h);
    }
    return true;
  };
  while (pos_ < text_.size()) {
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return true;
    }
    // JSON wants control characters escaped; a raw line feed or tab ends the read in failure.
    if (c < 0x20) return false;
    if (c >= 0x80) {
      const std::size_t n = utf8_sequence_length(text_, pos_);
      if (n == 0) return false;
      append(text_.substr(pos_, n));
      pos_ += n;
      continue;
    }
    if (c != '\\') {
      // The run up to the next byte that needs a look of its own.
      std::size_t end = pos_ + 1;
      while (end < text_.size()) {
        const auto d = static_cast<unsigned char>(text_[end]);
        if (d == '"' || d == '\\' || d < 0x20 || d >= 0x80) break;
        ++end;
      }
      append(text_.substr(pos_, end - pos_));
      pos_ = end;
      continue;
    }
    if (++pos_ >= text_.size()) return false;
    const char e = text_[pos_++];
    char plain = 0;
    switch (e) {
      case '"':
        plain = '"';
        break;
      case '\\':
        plain = '\\';
        break;
      case '/':
        plain = '/';
        break;
      case 'b':
        plain = '\b';
        break;
      case 'f':
        plain = '\f';
        break;
      case 'n':
        plain = '\n';
        break;
      case 'r':
        plain = '\r';
        break;
      case 't':
        plain = '\t';
        break;
      case 'u':
        break;
      default:
        return false;
    }
    if (e != 'u') {
      append(std::string_view(&plain, 1));
      continue;
    }
    std::uint32_t cp = 0;
    if (!read_hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate alone
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      std::uint32_t low = 0;
      if (text_.substr(pos_, 2) != "\\u") return false;
      pos_ += 2;
      if (!read_hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      // Each half of the pair carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200
      // = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    if (out) append_utf8(*out, cp);
  }
  return false;
}

bool JsonReader::read_number(JsonNumber& out) {
  peek();
  const std::size_t start = pos_;
  const auto digit_here = [&] { return pos_ < text_.size() && is_digit(text_[pos_]); };
  const auto digits = [&] {
    if (!digit_here()) return false;
    while (digit_here()) ++pos_;
    return true;
  };
  JsonNumber n;
  if (pos_ < text_.size() && text_[pos_] == '-') {
    n.negative = true;
    ++pos_;
  }
  if (!digit_here()) return false;
  if (text_[pos_] == '0') {
    ++pos_;
  } else {
    digits();
  }
  n.integer = true;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    ++pos_;
    n.integer = false;
    if (!digits()) return false;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    n.integer = false;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (!digits()) return false;
  }
  n.text = text_.substr(start, pos_ - start);
  out = n;
  return true;
}

// Only the word's own bytes are compared: "truex" matches true and leaves the x for the caller to
// reject.
bool JsonReader::read_word(std::string_view word) {
  peek();
  if (text_.substr(pos_, word.size()) != word) return false;
  pos_ += word.size();
  return true;
}

bool JsonReader::skip_scalar() {
  switch (peek()) {
    case '"':
      return scan_string(nullptr);
    case 't':
      return read_word("true");
    case 'f':
      return read_word("false");
    case 'n':
      return read_word("null");
    default: {
      JsonNumber n;
      return read_number(n);
    }
  }
}

bool JsonReader::skip_key_and_colon() { return peek() == '"' && scan_string(nullptr) && take(':'); }

// Alternates between two states, a value due and a value just ended, with open standing in for the
// call stack. For [1,{"a":2}] it pushes '[', skips 1, takes the comma, pushes '{' and skips the
// key, skips 2, then pops both levels and returns. An empty container is never pushed; it counts
// as a value that has ended.
bool JsonReader::skip_value() {
  // One byte per open level ('{' or '['): bounded by the length of the text.
  std::string open;
  for (;;) {
    // A value is due here.
    const char c = peek();
    if (c == '{' || c == '[') {
      ++pos_;
      const bool empty = take(c == '{' ? '}' : ']');
      if (!empty) {
        open.push_back(c);
        if (c == '{' && !skip_key_and_colon()) return false;
        continue;
      }
    } else if (!skip_scalar()) {
      return false;
    }
    // A value has ended: close the levels that end with it, or move on to the next value.
    for (;;) {
      if (open.empty()) return true;
      if (take(',')) {
        // After a comma a value or key must follow, so a trailing comma fails: the closing bracket
        // is not a value.
        if (open.back() == '{' && !skip_key_and_colon()) return false;
        break;
      }
      if (!take(open.back() == '{' ? '}' : ']')) return false;
      open.pop_back();
    }
  }
}

bool json_read(JsonReader& in, bool& value) {
  if (in.peek() == 't' && in.read_word("true")) {
    value = true;
    return true;
  }
  if (in.peek() == 'f' && in.read_word("false")) {
    value = false;
    return true;
  }
  return false;
}

bool json_read(JsonReader& in, std::string& value) {
  return in.peek() == '"' && in.read_string(value);
}

bool json_read(JsonReader& in, std::uint64_t& value) {
  JsonNumber n;
  // The sign alone decides, so "-0" is refused for unsigned types.
  if (!in.read_number(n) || !n.integer || n.negative) return false;
  return integer_magnitude(n, value);
}

bool json_read(JsonReader& in, std::uint32_t& value) {
  std::uint64_t wide = 0;
  if (!json_read(in, wide) || wide > std::numeric_limits<std::uint32_t>::max()) return false;
  value = static_cast<std::uint32_t>(wide);
  return true;
}

bool json_read(JsonReader& in, std::int64_t& value) {
  JsonNumber n;
  std::uint64_t magnitude = 0;
  if (!in.read_number(n) || !n.integer || !integer_magnitude(n, magnitude)) return false;
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The negative side reaches one further: magnitude 9223372036854775808 passes only with a minus
  // sign.
  if (magnitude > max + (n.negative ? 1 : 0)) return false;
  // -(2^63) has no positive counterpart: negate in unsigned arithmetic, then convert.
  value =
      n.negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool json_read(JsonReader& in, std::int32_t& value) {
  std::int64_t wide = 0;
  if (!json_read(in, wide) || wide < std::numeric_limits<std::int32_t>::min() ||
      wide > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  value = static_cast<std::int32_t>(wide);
  return true;
}

bool json_read(JsonReader& in, double& value) {
  JsonNumber n;
  if (!in.read_number(n)) return false;
  double d = 0;
  // from_chars ignores the locale, so the point is the decimal separator everywhere. It reports
  // too large and too small with the same error, and is_underflow tells them apart: 1e-400 becomes
  // zero with its sign kept, 1e400 fails.
  const auto [ptr, ec] = std::from_chars(n.text.data(), n.text.data() + n.text.size(), d);
  if (ec == std::errc::result_out_of_range && is_underflow(n.text)) {
    d = n.negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || ptr != n.text.data() + n.text.size() || !std::isfinite(d)) {
    return false;
  }
  value = d;
  return true;
}

bool json_read(JsonReader& in, float& value) {
  double d = 0;
  if (!json_read(in, d)) return false;
  const auto f = static_cast<float>(d);
  // A finite double can still be too large for a float: 1e39 becomes infinite and is refused,
  // while 1e-50 becomes zero and passes.
  if (!std::isfinite(f)) return false;
  value = f;
  return true;
}

bool read_json_enum_name(JsonReader& in, std::string& name) {
  if (in.peek() == '"') return in.read_string(name);
  int entries = 0;
  const bool ok = read_json_object(in, [&](std::string_view key) {
    // A second entry stops the read at once, and the count tested at the end refuses {}, which
    // read_json_object accepts. The key is copied because its view ends with the object's read.
    if (++entries > 1) return false;
    name = key;
    return in.read_word("null");
  });
  return ok && entries == 1;
}

}  // namespace koral
