#include "platform/utc.hpp"

#include <limits>

namespace koral {

UtcDateTime utc_from_unix(std::int64_t s) {
  // Floor division without forming 86400 * days, which overflows near the 64-bit limits.
  std::int64_t days = s / 86400;
  std::int64_t secs_of_day = s % 86400;
  if (secs_of_day < 0) {
    secs_of_day += 86400;
    --days;
  }
  UtcDateTime t;
  t.hour = static_cast<std::uint32_t>(secs_of_day / 3600);
  t.minute = static_cast<std::uint32_t>(secs_of_day % 3600 / 60);
  t.second = static_cast<std::uint32_t>(secs_of_day % 60);

  // Civil from days, on 400-year eras of 146,097 days whose years start on 1 March.
  // |days| < 1.1e14, so none of these products comes near the 64-bit range.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  t.day = static_cast<std::uint32_t>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<std::uint32_t>(mp < 10 ? mp + 3 : mp - 9);
  t.year = yoe + era * 400 + (t.month <= 2 ? 1 : 0);
  return t;
}

std::uint64_t unix_seconds(std::chrono::system_clock::time_point t) {
  const auto since = t.time_since_epoch();
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

std::uint64_t unix_now() { return unix_seconds(std::chrono::system_clock::now()); }

UtcDateTime utc_now() {
  const std::uint64_t now = unix_now();
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return utc_from_unix(static_cast<std::int64_t>(now < max ? now : max));
}

}  // namespace koral
