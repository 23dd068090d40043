/*
 * Checks that text becomes a number only when it consists of plain digits, blanks around them
 * aside, and lies within the given bounds.
 */
#include "ui/widgets.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace koral {
namespace {

TEST(ParseWholeNumber, DigitsInRangeOnly) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"150", 150},
      {" 42\t", 42},
      {"1", 1},
      {"400", 400},
      {"0", std::nullopt},    // below the range
      {"401", std::nullopt},  // above it
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"2*100", std::nullopt},
      {"3.0", std::nullopt},
      {"1e2", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
  };
  // Both bounds are inclusive, so 1 and 400 pass. The 23-digit text exceeds 64 bits and must give
  // no value rather than a wrapped one.
  for (const auto& c : cases) EXPECT_EQ(parse_whole_number(c.text, 1, 400), c.value) << c.text;
}

}  // namespace
}  // namespace koral
