/*
 * Checks the text side of WAV metadata in memory, without opening a file: finding a centre
 * frequency among INFO entries, stripping a value to digits and points, and splitting a timestamp
 * into numbers. Each test walks a table or a few literals through one function, and a trace names
 * the row that failed while the remaining rows still run.
 */
#include "wav/wav_info.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace koral {
namespace {

using namespace std::string_literals;

TEST(WavInfo, QrgGivesTheCentreInHzWhateverTheUnit) {
  struct Case {
    std::vector<InfoEntry> info;
    std::optional<double> hz;
  };
  // The expected unit follows the magnitude: 999.5 counts as MHz, 99999 as kHz and 100000 as Hz. A
  // written unit in these rows agrees with that reading.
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
      // Frequencies no receiver tunes to name no centre: none at all, or far beyond 10 GHz.
      {{{"QRG", "0"}}, std::nullopt},
      {{{"QRG", "0.000"}, {"QRG", "7030"}}, std::nullopt},
      {{{"QRG", "1" + std::string(300, '0')}}, std::nullopt},
      {{{"QRG", "10000000001"}}, std::nullopt},
      {{{"QRG", "10000000000"}}, 10e9},
      {{{"QRG", "0.000001"}}, 1.0},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Calling back() on an empty vector is undefined, so the row without entries gets its own
    // label.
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
  // A sign is just another separator, so "-5" gives 5. The largest 64-bit value is kept; one more
  // does not fit and is dropped, while the 12 after it survives.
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

}  // namespace
}  // namespace koral
