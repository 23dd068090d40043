/*
 * Compares MORSE_CODES with a code book held as text, then checks that its patterns are unique and
 * that lookup by character works. The book is parsed into a map by row number, so the table's
 * order is checked along with its contents.
 */
#include "morse/morse_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace koral {
namespace {

// The code book as it is printed, in three columns: row number, character, pattern.
constexpr std::string_view CODE_BOOK = R"(
   1 A .-        16 P .--.      31 4 ....-
   2 B -...      17 Q --.-      32 5 .....
   3 C -.-.      18 R .-.       33 6 -....
   4 D -..       19 S ...       34 7 --...
   5 E .         20 T -         35 8 ---..
   6 F ..-.      21 U ..-       36 9 ----.
   7 G --.       22 V ...-      37 / -..-.
   8 H ....      23 W .--       38 ? ..--..
   9 I ..        24 X -..-      39 = -...-
  10 J .---      25 Y -.--      40 . .-.-.-
  11 K -.-       26 Z --..      41 , --..--
  12 L .-..      27 0 -----     42 + .-.-.
  13 M --        28 1 .----     43 - -....-
  14 N -.        29 2 ..---
  15 O ---       30 3 ...--
)";

TEST(MorseTable, EveryRowIsTheCodeBooksInItsPlace) {
  std::map<int, std::pair<char32_t, std::string>> book;
  std::istringstream in{std::string(CODE_BOOK)};
  int row = 0;
  std::string character, pattern;
  // Extraction skips spaces and line breaks, so rows arrive as 1, 16, 31, 2 and so on; the map
  // puts them back in order.
  while (in >> row >> character >> pattern) {
    ASSERT_EQ(character.size(), 1u);
    book[row] = {static_cast<char32_t>(character[0]), pattern};
  }
  // A row number used twice overwrites its entry and shows up here as a smaller size.
  ASSERT_EQ(book.size(), MORSE_CODES.size());
  for (const auto& [number, expected] : book) {
    SCOPED_TRACE(number);
    const MorseCode& code = MORSE_CODES[static_cast<std::size_t>(number - 1)];
    EXPECT_EQ(code.character, expected.first);
    EXPECT_EQ(code.pattern, expected.second);
    // An empty optional never equals a string, so a character the lookup misses fails here without
    // being dereferenced.
    EXPECT_EQ(morse_pattern(expected.first), expected.second);
  }
}

TEST(MorseTable, PatternsAreUniqueAndMadeOfDitsAndDahs) {
  std::set<std::string_view> seen;
  for (const MorseCode& row : MORSE_CODES) {
    // insert reports false for a pattern already seen; two characters sharing one could not be
    // told apart by ear.
    EXPECT_TRUE(seen.insert(row.pattern).second) << row.pattern;
    EXPECT_EQ(row.pattern.find_first_not_of(".-"), std::string_view::npos);
  }
}

TEST(MorseTable, PatternLookupFoldsSmallLettersOnly) {
  EXPECT_EQ(morse_pattern(U'A'), ".-");
  EXPECT_EQ(morse_pattern(U'a'), ".-");
  EXPECT_EQ(morse_pattern(U'z'), "--..");
  EXPECT_EQ(morse_pattern(U'0'), "-----");
  EXPECT_EQ(morse_pattern(U'?'), "..--..");
  EXPECT_EQ(morse_pattern(U'-'), "-....-");
  EXPECT_FALSE(morse_pattern(U'!'));
  // A space has no pattern, so code that keys text must handle word gaps before the lookup, as
  // morse_script does.
  EXPECT_FALSE(morse_pattern(U' '));
  EXPECT_FALSE(morse_pattern(U'\u00e0'));  // à has no pattern, and is not folded
}

}  // namespace
}  // namespace koral
