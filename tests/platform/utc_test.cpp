/*
 * Checks the conversion from Unix seconds to calendar fields, the reading of a clock's time point
 * as whole seconds, and the agreement of utc_now with unix_now. Fixed pairs cover the conversion,
 * and the current time is checked against the same conversion.
 */
#include "platform/utc.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <ostream>

namespace koral {

// GoogleTest finds this printer through the namespace of its argument, so it has to stand in koral
// itself and not in the unnamed namespace.
void PrintTo(const UtcDateTime& t, std::ostream* os) {
  *os << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour << ':' << t.minute << ':'
      << t.second;
}

namespace {

TEST(Utc, CivilDateAndTimeOnBothSidesOf1970) {
  constexpr std::int64_t day = 86400;
  // Days are rounded down, not towards zero: -1 is second 86399 of day -1, hence 23:59:59 on 31
  // December 1969. 2000 has a 29 February and 2100 has none. Year 0 lies between -1 and 1.
  const struct {
    std::int64_t seconds;
    UtcDateTime expected;
  } cases[] = {
      {0, {1970, 1, 1, 0, 0, 0}},
      {-1, {1969, 12, 31, 23, 59, 59}},
      {-day, {1969, 12, 31, 0, 0, 0}},
      {-day - 1, {1969, 12, 30, 23, 59, 59}},
      {86399, {1970, 1, 1, 23, 59, 59}},
      {951782400, {2000, 2, 29, 0, 0, 0}},
      {951782400 + day, {2000, 3, 1, 0, 0, 0}},
      {4107456000, {2100, 2, 28, 0, 0, 0}},
      {4107456000 + day, {2100, 3, 1, 0, 0, 0}},
      {1709622489, {2024, 3, 5, 7, 8, 9}},
      {253402300799, {9999, 12, 31, 23, 59, 59}},
      {-62135596800, {1, 1, 1, 0, 0, 0}},
      {-62135596801, {0, 12, 31, 23, 59, 59}},
      {-62167219200, {0, 1, 1, 0, 0, 0}},
      {-62167219201, {-1, 12, 31, 23, 59, 59}},
      // The ends of the 64-bit range, where a careless floor division overflows.
      {std::numeric_limits<std::int64_t>::max(), {292277026596, 12, 4, 15, 30, 7}},
      {std::numeric_limits<std::int64_t>::min(), {-292277022657, 1, 27, 8, 29, 52}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utc_from_unix(c.seconds), c.expected) << c.seconds;
  }
}

TEST(Utc, SystemClockBefore1970ReadsAsZeroAndFractionsAreDropped) {
  using std::chrono::system_clock;
  using namespace std::chrono_literals;
  EXPECT_EQ(unix_seconds(system_clock::time_point(-1s)), 0u);
  // Even one millisecond before 1970 must give 0. The result is unsigned, so a negative second
  // would turn into a huge number.
  EXPECT_EQ(unix_seconds(system_clock::time_point(-1ms)), 0u);
  EXPECT_EQ(unix_seconds(system_clock::time_point(-86400s * 365)), 0u);
  EXPECT_EQ(unix_seconds(system_clock::time_point(1999ms)), 1u);
  EXPECT_EQ(unix_seconds(system_clock::time_point(1709622489s + 999ms)), 1709622489u);
}

TEST(Utc, NowIsTheCalendarOfTheUnixClock) {
  const std::uint64_t before = unix_now();
  const UtcDateTime now = utc_now();
  const std::uint64_t after = unix_now();
  EXPECT_GE(after, before);
  bool matches = false;
  // The second may change between the calls, so any second from before to after may match.
  for (std::uint64_t s = before; s <= after; ++s) {
    matches = matches || utc_from_unix(static_cast<std::int64_t>(s)) == now;
  }
  EXPECT_TRUE(matches);
  EXPECT_GE(now.year, 2024);
}

}  // namespace
}  // namespace koral
