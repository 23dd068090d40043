#include "morse/morse_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace koral {
namespace {

TEST(MorseTable, PatternsAreUniqueAndMadeOfDitsAndDahs) {
  std::set<std::string_view> seen;
  for (const MorseCode& row : MORSE_CODES) {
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
  EXPECT_FALSE(morse_pattern(U' '));
  EXPECT_FALSE(morse_pattern(U'\u00e0'));  // à has no pattern, and is not folded
}

}  // namespace
}  // namespace koral
