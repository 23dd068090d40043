#include "wav/wav_info.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "wav/utf8_text.hpp"

namespace koral {
namespace {

using namespace std::string_literals;

TEST(WavInfo, QrgGivesTheCentreInHzWhateverTheUnit) {
  struct Case {
    std::vector<InfoEntry> info;
    std::optional<double> hz;
  };
  const Case cases[] = {
      {{{"QRG", "7030000"}}, 7030000.0},
      {{{"QRG", "7030"}}, 7030000.0},
      {{{"QRG", "7.03"}}, 7030000.0},
      {{{"QRG", "7.030 MHz"}}, 7030000.0},
      {{{"QRG", "7030 kHz"}}, 7030000.0},
      {{{"qrg", "14060"}}, 14060000.0},
      {{{"Qrg", "999.5"}}, 999500000.0},
      {{{"QRG", "99999"}}, 99999000.0},
      {{{"QRG", "100000"}}, 100000.0},
      {{{"QRG", ".5"}}, 500000.0},
      {{{"IART", "7030"}, {"QRG", "3560"}}, 3560000.0},
      // A four-letter tag that begins with QRG is not the entry.
      {{{"QRGX", "7030"}}, std::nullopt},
      {{{"QRGX", "7030"}, {"QRG", "10116"}}, 10116000.0},
      // The first QRG entry decides, even when it cannot be read.
      {{{"QRG", "sconosciuta"}, {"QRG", "7030"}}, std::nullopt},
      {{{"QRG", "1.2.3"}}, std::nullopt},
      {{{"QRG", "."}}, std::nullopt},
      {{{"QRG", ""}}, std::nullopt},
      {{{"QRG", std::string(400, '9')}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info.empty() ? "empty" : c.info.back().tag + "=" + c.info.back().value);
    EXPECT_EQ(wav_qrg_hz(c.info), c.hz);
  }
}

TEST(WavInfo, QrgDigitsKeepAsciiDigitsAndPoints) {
  EXPECT_EQ(qrg_digits("7.030 MHz"), "7.030");
  EXPECT_EQ(qrg_digits("f = 14,060.5"), "14060.5");
  EXPECT_EQ(qrg_digits("\uFF17\u0663"), "");  // full-width 7 and Arabic-Indic 3
}

TEST(WavInfo, QtrNumbersSplitAtEveryNonDigit) {
  struct Case {
    std::string text;
    std::vector<std::int64_t> numbers;
  };
  const Case cases[] = {
      {"2024-03-05 07:08:09", {2024, 3, 5, 7, 8, 9}},
      {"2024-03-05T07:08Z", {2024, 3, 5, 7, 8}},
      {"", {}},
      {"--", {}},
      {"-5", {5}},
      {"a1b22c", {1, 22}},
      {"0007", {7}},
      {"9223372036854775807", {std::numeric_limits<std::int64_t>::max()}},
      {"9223372036854775808 12", {12}},
      {"1\u0663"
       "2",
       {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qtr_numbers(c.text), c.numbers);
  }
}

TEST(WavText, InvalidUtf8BecomesReplacementCharacters) {
  const std::string r = "\uFFFD";
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"\u00e8\u20ac\U0001D11E", "\u00e8\u20ac\U0001D11E"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC0\x80", r + r},  // overlong
      {"\xE2\x82", r},      // cut short: one maximal subpart
      {"\xE2\x82z", r + "z"},
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
      {"\xF0\x9F\x98", r},
      {"\x80\x80", r + r},
      {"\0x"s, "\0x"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_lossy(c.bytes), c.text);
  }
}

TEST(WavText, TrimRemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_white_space(" \t\u00A0abc d\u3000\n\u2029"), "abc d");
  EXPECT_EQ(trim_white_space("\0abc\0"s), "\0abc\0"s);
  EXPECT_EQ(trim_white_space("\u200B"), "\u200B");  // zero width space is no white space
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space("\u00e8"), "\u00e8");
}

}  // namespace
}  // namespace koral
