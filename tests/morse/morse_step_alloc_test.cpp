#include <gtest/gtest.h>

#include "morse/keying.hpp"
#include "morse/morse_decoder.hpp"
#include "support/alloc/allocation_count.hpp"

namespace koral {
namespace {

// The decoder runs for every carrier 200 times a second; it must never allocate, not even
// when a mark ends or a character is emitted.
TEST(MorseStep, NeverAllocates) {
  const test::Keying keying{.dit = 12};
  std::vector<float> levels =
      test::key_levels(test::morse_script("PARIS PARIS CQ DE QJ8WVN K 73 TU"), keying, 100);
  // A long run of elements without a character gap, and a broken level.
  const std::vector<float> run = test::key_levels(std::string(200, '.'), keying);
  levels.insert(levels.end(), run.begin(), run.end());
  levels.push_back(std::numeric_limits<float>::quiet_NaN());
  levels.insert(levels.end(), 1000, keying.space_db);

  MorseDecoder d(keying.mark_db, 0);
  std::vector<uint32_t> codes;
  codes.reserve(8);
  std::size_t emitted = 0;
  const long before = test::allocation_count();
  for (float x : levels) {
    codes.clear();
    morse_step(d, x, codes);
    emitted += codes.size();
  }
  EXPECT_EQ(test::allocation_count() - before, 0);
  EXPECT_GT(emitted, 30u);
  EXPECT_EQ(d.marks.size(), MAX_MARKS);
}

}  // namespace
}  // namespace koral
