/*
 * Fixes how saturate_trunc, saturate_round and saturate_floor turn floating-point numbers into
 * integers. A result outside the target type becomes its nearest limit and NaN becomes 0, where a
 * plain cast would be undefined behaviour.
 */
#include "platform/saturate.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace koral {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Saturate, TruncatesTowardZeroAndClampsToTheRange) {
  struct Case {
    double x;
    int64_t i64;
    uint32_t u32;
    int16_t i16;
  };
  // The values sit on both sides of the limits: 4294967295.9 truncates to exactly UINT32_MAX,
  // while 4294967296.0 is one too large and is clamped for uint32_t but exact for int64_t. 9.3e18
  // lies just above INT64_MAX, about 9.22e18.
  const Case cases[] = {
      {0.0, 0, 0, 0},
      {2.9, 2, 2, 2},
      {-2.9, -2, 0, -2},
      {-0.5, 0, 0, 0},
      {nan, 0, 0, 0},
      {inf, INT64_MAX, UINT32_MAX, INT16_MAX},
      {-inf, INT64_MIN, 0, INT16_MIN},
      {4294967295.9, 4294967295, UINT32_MAX, INT16_MAX},
      {4294967296.0, 4294967296, UINT32_MAX, INT16_MAX},
      {9.3e18, INT64_MAX, UINT32_MAX, INT16_MAX},
      {-9.3e18, INT64_MIN, 0, INT16_MIN},
      {-32768.7, -32768, 0, INT16_MIN},
      {32767.9, 32767, 32767, INT16_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(saturate_trunc<int64_t>(c.x), c.i64);
    EXPECT_EQ(saturate_trunc<uint32_t>(c.x), c.u32);
    EXPECT_EQ(saturate_trunc<int16_t>(c.x), c.i16);
  }
}

TEST(Saturate, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(saturate_round<int64_t>(2.5), 3);
  EXPECT_EQ(saturate_round<int64_t>(-2.5), -3);
  EXPECT_EQ(saturate_round<int64_t>(7030000.5), 7030001);
  // -0.4 rounds to zero, so it is in range for an unsigned type.
  EXPECT_EQ(saturate_round<uint64_t>(-0.4), 0u);
  EXPECT_EQ(saturate_round<uint64_t>(nan), 0u);
  EXPECT_EQ(saturate_round<int32_t>(2.5f), 3);
  EXPECT_EQ(saturate_floor<int64_t>(-0.5), -1);
}

TEST(Saturate, SinglePrecisionNearTheTop) {
  // 2^31 is the first float at or above INT32_MAX; everything below it fits.
  EXPECT_EQ(saturate_trunc<int32_t>(2147483520.0f), 2147483520);
  EXPECT_EQ(saturate_trunc<int32_t>(2147483648.0f), INT32_MAX);
  // 2^64 is about 1.845e19, so 1.9e19 is clamped.
  EXPECT_EQ(saturate_trunc<uint64_t>(1.9e19f), UINT64_MAX);
}

}  // namespace
}  // namespace koral
