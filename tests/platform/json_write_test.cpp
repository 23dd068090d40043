/*
 * Pins the exact text that json_write and json_write_string append to a string. Two helpers start
 * from an empty string for each value, and most tests walk a table of values and expected texts.
 * Numbers, escapes and the repair of bad UTF-8 are compared as text, so a change in format fails
 * even where the parsed value would be the same.
 */
#include "platform/json_write.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace koral {
namespace {

template <class T>
std::string written(T value) {
  std::string out;
  json_write(out, value);
  return out;
}

std::string written_string(std::string_view text) {
  std::string out;
  json_write_string(out, text);
  return out;
}

// The fixed form covers decimal exponents -5 to 15: 0.00001 stays fixed but 0.000001 becomes 1e-6,
// and 1e15 is written out in full but 1e16 becomes 1e+16. Whole numbers in fixed form keep a ".0".
TEST(JsonWrite, DoublesTakeTheShortestFormWithTheFixedRangeFromMinus5To15) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {7024180.5, "7024180.5"},
      {7030000.0, "7030000.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.25, "0.25"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1000000000000000.0, "1000000000000000.0"},
      {1e16, "1e+16"},
      {2.5e-7, "2.5e-7"},
      {-1234.5e20, "-1.2345e+23"},
      {0.1, "0.1"},
      {123.456, "123.456"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
  };
  // Comparing text tells -0.0 from 0.0, which are equal as doubles.
  for (const auto& c : cases) {
    EXPECT_EQ(written(c.value), c.text) << c.text;
  }
}

// The limits differ from those of double: 1e-6 is still fixed as a float but takes an exponent as
// a double, while 1e13 takes an exponent as a float already.
TEST(JsonWrite, FloatsUseTheirOwnShortestDigitsAndTheRangeFromMinus6To12) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.1f, "0.1"},  // not the 0.10000000149011612 of its double
      {500.0f, "500.0"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e+13"},
      {1e-6f, "0.000001"},
      {1e-7f, "1e-7"},
      {-0.0f, "-0.0"},
      {3.4028235e38f, "3.4028235e+38"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written(c.value), c.text) << c.text;
  }
}

// JSON has no literal for NaN or infinity, so writing one would make the document unparsable.
TEST(JsonWrite, NonFiniteNumbersBecomeZeroSoTheFileStaysReadable) {
  EXPECT_EQ(written(std::numeric_limits<double>::quiet_NaN()), "0.0");
  EXPECT_EQ(written(-std::numeric_limits<double>::infinity()), "0.0");
  EXPECT_EQ(written(std::numeric_limits<float>::infinity()), "0.0");
}

TEST(JsonWrite, IntegersAndBools) {
  EXPECT_EQ(written(std::int32_t{-1}), "-1");
  EXPECT_EQ(written(std::int64_t{std::numeric_limits<std::int64_t>::min()}),
            "-9223372036854775808");
  EXPECT_EQ(written(std::uint64_t{std::numeric_limits<std::uint64_t>::max()}),
            "18446744073709551615");
  EXPECT_EQ(written(std::uint32_t{96000}), "96000");
  EXPECT_EQ(written(true), "true");
  EXPECT_EQ(written(false), "false");
}

TEST(JsonWrite, StringsEscapeQuotesBackslashesAndControlCharacters) {
  const struct {
    // A std::string, because one case holds a NUL byte and is built with an explicit length of 4;
    // a C string would end there.
    std::string text;
    const char* json;
  } cases[] = {
      {"// un nominativo per riga\n", R"("// un nominativo per riga\n")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"Città 日本 🙂", "\"Città 日本 🙂\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written_string(c.text), c.json) << c.json;
  }
}

TEST(JsonWrite, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  // A stray continuation byte, a cut sequence, an encoded surrogate, an overlong slash.
  EXPECT_EQ(written_string("a\x80z"), "\"a\xEF\xBF\xBDz\"");
  // One replacement character (EF BF BD) stands for each bad byte, not for each broken sequence:
  // two bytes give two, and the three-byte surrogate below gives three.
  EXPECT_EQ(written_string("a\xE2\x82"), "\"a\xEF\xBF\xBD\xEF\xBF\xBD\"");
  EXPECT_EQ(written_string("\xED\xA0\x80"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
  EXPECT_EQ(written_string("\xC0\xAF"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace koral
