/*
 * Checks the JSON reader on single values: numbers, strings, skipped values and enum names. Small
 * helpers run one read and then ask whether the text is used up, so a value followed by anything
 * but blanks counts as refused. Round trips pair the reader with the JSON writer and compare the
 * results exactly. Most tests set accepted texts against refused ones close to them.
 */
#include "platform/json_read.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "platform/json_write.hpp"

namespace koral {
namespace {

// The value of a text that must hold exactly one value of type T.
template <class T>
std::optional<T> read_as(std::string_view text) {
  JsonReader in(text);
  T value{};
  // Both conditions are needed: "[1]]" or "1 2" would start with a good value and still be wrong.
  // Blanks around the value are allowed, as " 4294967295 " shows below.
  if (!json_read(in, value) || !in.at_end()) return std::nullopt;
  return value;
}

TEST(JsonRead, IntegersMustBeJsonIntegersWithinTheirType) {
  EXPECT_EQ(read_as<std::uint32_t>("96000"), 96000u);
  EXPECT_EQ(read_as<std::uint32_t>(" 4294967295 "), 4294967295u);
  EXPECT_EQ(read_as<std::uint64_t>("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(read_as<std::int32_t>("-2147483648"), INT32_MIN);
  EXPECT_EQ(read_as<std::int32_t>("2147483647"), INT32_MAX);
  EXPECT_EQ(read_as<std::int64_t>("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(read_as<std::int64_t>("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(read_as<std::int64_t>("-0"), 0);

  // The spelling decides and not just the value: 96000.0 and 1e3 are whole numbers but are not
  // written as integers, and -0 is refused here although the signed type takes it.
  const char* refused_unsigned[] = {"96000.0", "1e3", "-1",    "-0",   "4294967296", "01",
                                    "+1",      "1.5", "\"1\"", "null", "",           "0x10"};
  for (const char* text : refused_unsigned) {
    EXPECT_FALSE(read_as<std::uint32_t>(text)) << text;
  }
  // This is 2^64, one past the largest value. The signed cases below also go one step beyond each
  // limit.
  EXPECT_FALSE(read_as<std::uint64_t>("18446744073709551616"));
  EXPECT_FALSE(read_as<std::uint64_t>("99999999999999999999999"));
  EXPECT_FALSE(read_as<std::int32_t>("2147483648"));
  EXPECT_FALSE(read_as<std::int32_t>("-2147483649"));
  EXPECT_FALSE(read_as<std::int64_t>("9223372036854775808"));
  EXPECT_FALSE(read_as<std::int64_t>("-9223372036854775809"));
  EXPECT_FALSE(read_as<std::int64_t>("1.5"));
}

TEST(JsonRead, FloatsTakeAnyNumberButNeverAnInfiniteOne) {
  EXPECT_EQ(read_as<float>("500"), 500.0f);
  EXPECT_EQ(read_as<double>("7030000"), 7030000.0);
  EXPECT_EQ(read_as<double>("-2.5E-7"), -2.5e-7);
  EXPECT_EQ(read_as<double>("1e+16"), 1e16);
  // More digits than a double can hold are no error: the number is rounded to the nearest one.
  EXPECT_EQ(read_as<double>("123456789012345678901234567890"), 1.2345678901234568e29);
  EXPECT_EQ(read_as<float>("0.1"), 0.1f);
  // Too small for the width: zero, with its sign.
  const auto tiny = read_as<double>("-1e-400");
  ASSERT_TRUE(tiny);
  EXPECT_EQ(*tiny, 0.0);
  // 0.0 and -0.0 compare equal, so the sign has to be asked for separately.
  EXPECT_TRUE(std::signbit(*tiny));
  // The zeros after the point and the exponent are each within range, but together they put the
  // number below the smallest double.
  EXPECT_EQ(
      read_as<double>("0.0000000000000000000000000000000000000000000000000000000000000001e-300"),
      0.0);
  EXPECT_EQ(read_as<float>("1e-50"), 0.0f);

  const char* refused[] = {"1e400", "-1e400",   "1e99999999999999999999",
                           "NaN",   "Infinity", "-",
                           "1.",    ".5",       "1e",
                           "1e+",   "- 1",      "00",
                           "true",  "null"};
  for (const char* text : refused) {
    EXPECT_FALSE(read_as<double>(text)) << text;
  }
  // Within range for a double but past the largest float, about 3.4e38, so the limit depends on
  // the type that is read.
  EXPECT_FALSE(read_as<float>("1e39"));
  EXPECT_FALSE(read_as<float>("-3.5e38"));
  EXPECT_EQ(read_as<float>("3.4028235e38"), std::numeric_limits<float>::max());
}

TEST(JsonRead, EveryWrittenNumberReadsBackToTheSameBits) {
  // The fixed seed gives the same sequence in each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    // Random bits rather than random values reach very large, very small and subnormal numbers
    // alike. Patterns that are infinite or not a number are left out below, as JSON cannot write
    // them.
    const auto d = std::bit_cast<double>(random());
    const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    std::string text;
    if (std::isfinite(d)) {
      json_write(text, d);
      const auto back = read_as<double>(text);
      ASSERT_TRUE(back) << text;
      // Compared as bits because == would let -0.0 pass for 0.0.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(d)) << text;
    }
    if (std::isfinite(f)) {
      text.clear();
      json_write(text, f);
      const auto back = read_as<float>(text);
      ASSERT_TRUE(back) << text;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(f)) << text;
    }
  }
}

TEST(JsonRead, StringsDecodeTheRfcEscapes) {
  // In the raw literals the backslashes reach the reader as they stand, while the expected text on
  // the right is decoded by the compiler.
  EXPECT_EQ(read_as<std::string>(R"("a\"b\\c\/d\b\f\n\r\t")"), "a\"b\\c/d\b\f\n\r\t");
  EXPECT_EQ(read_as<std::string>(R"("\u0041\u00e8\u65E5")"), "Aè日");
  // Two surrogates make one character: 0x10000 + 0x3d * 0x400 + 0x242 = 0x1f642.
  EXPECT_EQ(read_as<std::string>(R"("\ud83d\ude42")"), "🙂");
  // Built with a length, since a plain literal would end at its NUL and compare as empty.
  EXPECT_EQ(read_as<std::string>(R"("\u0000")"), std::string(1, '\0'));
  EXPECT_EQ(read_as<std::string>("\"Città 日本 🙂\""), "Città 日本 🙂");
  EXPECT_EQ(read_as<std::string>(R"("")"), "");

  const char* refused[] = {
      "\"a\nb\"",              // a raw control character
      "\"a\tb\"",              //
      R"("\x41")",             // not an RFC escape
      R"("\u12")",             // cut short
      R"("\ud83d")",           // a high surrogate alone
      R"("\ud83dx")",          //
      R"("\ud83d\u0041")",     // not followed by a low one
      R"("\ude42")",           // a low surrogate alone
      "\"\x80\"",              // not UTF-8
      "\"\xC0\xAF\"",          // overlong
      "\"\xED\xA0\x80\"",      // an encoded surrogate
      "\"\xF4\x90\x80\x80\"",  // past U+10FFFF
      "\"abc",                 // unterminated
      "'abc'",
  };
  for (const char* text : refused) {
    EXPECT_FALSE(read_as<std::string>(text)) << text;
  }
}

TEST(JsonRead, WrittenStringsReadBackUnchanged) {
  std::string all;
  // The whole ASCII range, with the control characters, the quote and the backslash that need
  // escapes. The characters added next take two, three and four bytes in UTF-8.
  for (int c = 0; c < 0x80; ++c) all += static_cast<char>(c);
  all += "è日🙂";
  std::string text;
  json_write_string(text, all);
  EXPECT_EQ(read_as<std::string>(text), all);
}

// True only when one value was passed over and nothing but blanks is left.
bool skips(std::string_view text) {
  JsonReader in(text);
  return in.skip_value() && in.at_end();
}

TEST(JsonRead, SkipsAnyWellFormedValueAndNothingElse) {
  const char* accepted[] = {
      "null",
      "true",
      "-1.5e3",
      "\"x\"",
      "[]",
      "{}",
      " [ 1 , { \"a\" : [ {} , [ ] ] } ] ",
      R"({"a":{"b":{"c":[1,2,{"d":null}]}},"e":"f"})",
  };
  for (const char* text : accepted) {
    EXPECT_TRUE(skips(text)) << text;
  }
  // Skipping checks as it goes: bad UTF-8 inside a string, a comment, a trailing comma and a
  // leading byte order mark are refused even though no value is kept.
  const char* refused[] = {
      "",        "[1,]", "{\"a\":1,}", "[1 2]",   "{\"a\" 1}",  "{1:2}",
      "{\"a\"}", "[",    "[[]",        "]",       "{]",         "[}",
      "nul",     "[1]]", "/**/1",      "{'a':1}", "[\"\x80\"]", "\xEF\xBB\xBF[]",
  };
  for (const char* text : refused) {
    EXPECT_FALSE(skips(text)) << text;
  }
}

TEST(JsonRead, DeepNestingNeitherOverflowsTheStackNorPassesUnclosed) {
  // With one function call per level, a million levels would exhaust a usual stack, so this passes
  // only if the reader keeps track of nesting in some other way.
  constexpr std::size_t depth = 1'000'000;
  std::string nested(depth, '[');
  nested += std::string(depth, ']');
  EXPECT_TRUE(skips(nested));

  std::string objects;
  for (std::size_t i = 0; i < depth; ++i) objects += "{\"k\":";
  objects += "0";
  objects += std::string(depth, '}');
  EXPECT_TRUE(skips(objects));

  // One closing bracket is missing, so a single level is still open when the text ends.
  EXPECT_FALSE(skips(nested.substr(0, nested.size() - 1)));
}

TEST(JsonRead, EnumNamesAsStringsOrAsObjectsOfOneNullEntry) {
  // Gives the name only if the whole text was used, as read_as() does for values.
  const auto name_of = [](std::string_view text) -> std::optional<std::string> {
    JsonReader in(text);
    std::string name;
    if (!read_json_enum_name(in, name) || !in.at_end()) return std::nullopt;
    return name;
  };
  EXPECT_EQ(name_of(R"("Perseus")"), "Perseus");
  EXPECT_EQ(name_of(R"({"Perseus":null})"), "Perseus");
  EXPECT_EQ(name_of(R"( { "Perseus" : null } )"), "Perseus");
  EXPECT_FALSE(name_of(R"({})"));
  EXPECT_FALSE(name_of(R"({"Perseus":0})"));
  // A single entry is the rule: a second name would leave open which one is meant.
  EXPECT_FALSE(name_of(R"({"Perseus":null,"Demo":null})"));
  EXPECT_FALSE(name_of(R"(["Perseus"])"));
  EXPECT_FALSE(name_of(R"(null)"));
}

}  // namespace
}  // namespace koral
