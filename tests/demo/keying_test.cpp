/*
 * Checks how text becomes on and off dit times, by running a table of texts through
 * keying_elements and comparing the whole result. The table covers symbol lengths, gaps between
 * characters and words, white space, and characters without a pattern. It is the single source of
 * the parameterized suite, so a new row becomes a new test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/demo_band.hpp"

namespace koral {
namespace {

struct KeyingCase {
  const char* name;
  std::string text;
  std::vector<uint8_t> expected;
};

// E is one dit (1 0), T one dah (1 1 1 0); a character gap adds 2 zeros and a word gap 6 to the
// zero that ends every symbol.
const std::vector<uint8_t> E = {1, 0};
const std::vector<uint8_t> E_SPACE_E = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
// An unknown character sends nothing but still adds its own gap: 1 + 2 + 2 = 5 zeros between the
// two marks.
const std::vector<uint8_t> E_GAP_E = {1, 0, 0, 0, 0, 0, 1, 0};

const KeyingCase KEYING_CASES[] = {
    {"DahDitDitDah", "TU", {1, 1, 1, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0}},
    {"CharacterGap", "ET", {1, 0, 0, 0, 1, 1, 1, 0}},
    {"WordGap", "E E", E_SPACE_E},
    {"SpaceRunsAndEndsIgnored", "  E \t\n  E  ", E_SPACE_E},
    {"NoBreakSpaceSeparatesWords", "E\u00a0E", E_SPACE_E},
    {"IdeographicSpaceSeparatesWords", "E\u3000E", E_SPACE_E},
    {"SmallLettersFolded", "e", E},
    {"QuestionMarkIsKeyed", "?", {1, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0}},
    {"UnknownCharacterKeepsOnlyItsGap", "E!E", E_GAP_E},
    {"AccentedLetterHasNoPattern", "E\u00e0E", E_GAP_E},
    {"MalformedByteHasNoPattern",
     "E\xff"
     "E",
     E_GAP_E},
    {"UnknownWordKeepsItsWordGap", "E ! E", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
    {"Empty", "", {}},
    {"WhiteSpaceOnly", " \t\r\n\u2003 ", {}},
    {"UnknownOnly", "!", {}},
};

void PrintTo(const KeyingCase& c, std::ostream* os) { *os << c.name; }

class Keying : public testing::TestWithParam<KeyingCase> {};

TEST_P(Keying, GivesOneEntryPerDitTime) {
  EXPECT_EQ(keying_elements(GetParam().text), GetParam().expected);
}

// The name becomes part of the test's name, so it must be unique and hold letters and digits.
INSTANTIATE_TEST_SUITE_P(Texts, Keying, testing::ValuesIn(KEYING_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace koral
