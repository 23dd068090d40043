/*
 * Runs tables of words through is_callsign, is_report, has_letter and has_non_letter. The
 * call-sign cases fix an order of work: strays are trimmed from the ends, the length is limited to
 * twelve characters, and the longest part between strokes is judged, the later one if two are
 * equal. The judged part is split at its last digit, and a word that opens with a report is
 * refused even when its shape fits.
 */
#include "morse/callsign.hpp"

#include <gtest/gtest.h>

namespace koral {
namespace {

// Shapes: L a letter, D a digit.
TEST(IsCallsign, Shapes) {
  // EA/QJ8WVN/P has parts of 2, 6 and 1 characters, so QJ8WVN is judged. W12AB splits at the 2
  // into prefix W1 and suffix AB; 12AB leaves only the prefix 1, which has no letter. ABC1DEF/ABCD
  // is 7 + 1 + 4 = 12 characters, the longest accepted.
  const struct {
    std::string_view word;
    bool expected;
    const char* why;
  } cases[] = {
      {"QJ8WVN", true, "LLDLLL"},
      {"K1AB", true, "LDLL"},
      {"9A1ABC", true, "DLDLLL"},
      {"W12AB", true, "LDDLL: split at the last digit"},
      {"AB1C", true, "LLDL"},
      {"ABC1DEFG", true, "LLLDLLLL: prefix three, suffix four"},
      {"QJ8WVN/P", true, "portable after"},
      {"P/QJ8WVN", true, "prefix before"},
      {"EA/QJ8WVN/P", true, "parts on both sides"},
      {"QJ8WVN.", true, "stray full stop"},
      {"QJ8WVN?", true, "stray question mark"},
      {",QJ8WVN", true, "stray comma before"},
      {"??QJ8WVN,.", true, "several strays"},
      {"ABCDE/AB1CD", true, "equal parts: the second is judged"},
      {"AB1CD/ABCDE", false, "equal parts: the second has no digit"},
      {"ABCD1EF", false, "prefix of four"},
      {"A1BCDEF", false, "suffix of five"},
      {"AB1", false, "ends with a digit"},
      {"12AB", false, "prefix without a letter"},
      {"1ABC", false, "empty prefix"},
      {"A1B2", false, "ends with a digit after a letter"},
      {"A12", false, "suffix of digits"},
      {"TEST", false, "no digit"},
      {"QRZ", false, "Q-code"},
      {"CQ", false, "two characters"},
      {"A1", false, "two characters"},
      {"ABC1DEF/ABCD", true, "twelve characters"},
      {"ABC1DEF/ABCDE", false, "thirteen characters"},
      {"...ABC1DEF/ABCD???", true, "twelve after trimming"},
      {"ABCD1EFGH", false, "judged part of nine"},
      {"qj8wvn", false, "lower case"},
      {"QJ8wVN", false, "a lower-case letter"},
      {"QJ8WVN=", false, "= at the end"},
      {"QJ+8WVN", false, "+ inside"},
      {"AB1C/P-", false, "- in a short part"},
      {"QJ8W?VN", false, "? inside"},
      {"QJ8WVN\xc3\x89", false, "a letter outside A-Z"},
      {"5N9LL", false, "call-sign shape but a report"},
      {"599AB", false, "call-sign shape but a report"},
      {"K5NN", true, "holds NN without being a report"},
      {"", false, "empty"},
      {".,?", false, "only strays"},
      {"///", false, "only strokes"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_callsign(c.word), c.expected) << c.word << ": " << c.why;
  }
}

// Whatever follows the third character is ignored, so 5NNTU passes, but the match starts at the
// first one, so X599 fails. N can stand for 9 in the second and third places.
TEST(IsReport, FirstThreeCharacters) {
  const struct {
    std::string_view text;
    bool expected;
  } cases[] = {
      {"599", true},  {"5NN", true},  {"5NNTU", true}, {"59N9", true}, {"579", true},
      {"589", true},  {"569", true},  {"559", true},   {"5N9", true},  {"57", false},
      {"479", false}, {"549", false}, {"5nn", false},  {"", false},    {"X599", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_report(c.text), c.expected) << c.text;
}

// The two functions are not opposites: AB1 satisfies both and an empty text neither. Small letters
// and the bytes of an accented letter count as non-letters.
TEST(LetterTests, AZOnly) {
  const struct {
    std::string_view text;
    bool letter;
    bool non_letter;
  } cases[] = {
      {"", false, false},   {"ABC", true, false}, {"AB1", true, true},
      {"123", false, true}, {"abc", false, true}, {"\xc3\x89", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_letter(c.text), c.letter) << c.text;
    EXPECT_EQ(has_non_letter(c.text), c.non_letter) << c.text;
  }
}

}  // namespace
}  // namespace koral
