// Thin platform layer: civil UTC date and time from Unix seconds, on the proleptic Gregorian
// calendar, with every day 86,400 seconds long (no time zones, no leap seconds).
#pragma once

#include <chrono>
#include <cstdint>

namespace koral {

struct UtcDateTime {
  std::int64_t year = 1970;  // year 0 is the year before year 1
  std::uint32_t month = 1;   // 1 to 12
  std::uint32_t day = 1;     // 1 to 31
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::uint32_t second = 0;

  bool operator==(const UtcDateTime&) const = default;
};

// The instant that many seconds after 1970-01-01 00:00:00 (before it when negative). Total.
UtcDateTime utc_from_unix(std::int64_t seconds);

// Whole seconds of a system-clock reading since 1970, the fraction dropped; 0 before 1970.
std::uint64_t unix_seconds(std::chrono::system_clock::time_point t);

// The system clock now, in whole seconds since 1970 (0 when the clock is set before 1970).
std::uint64_t unix_now();
UtcDateTime utc_now();

}  // namespace koral
