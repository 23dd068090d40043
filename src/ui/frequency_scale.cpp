#include "ui/frequency_scale.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/saturate.hpp"

namespace koral {

std::string format_khz(double hz) {
  // The magnitude is formatted and the sign put before it: the floor of a negative value would
  // carry the digits of the next whole kHz.
  const bool negative = hz < 0.0;
  const double k = std::fabs(hz) / 1000.0;
  std::int64_t i = saturate_floor<std::int64_t>(k);
  // Beyond the 64-bit range the whole part saturates and its remainder means nothing.
  std::int64_t r = std::isfinite(k) && k < 9.2e18
                       ? saturate_round<std::int64_t>((k - static_cast<double>(i)) * 1000.0)
                       : 0;
  if (r >= 1000) {
    r -= 1000;
    ++i;
  }
  std::string whole = std::to_string(i);
  if (whole.size() > 3) whole.insert(whole.size() - 3, " ");
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(r));
  std::string text = negative && (i != 0 || r != 0) ? "-" : "";
  return text + whole + fraction;
}

}  // namespace koral
