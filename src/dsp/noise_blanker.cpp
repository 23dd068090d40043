#include "dsp/noise_blanker.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/saturate.hpp"

namespace koral {

NoiseBlanker noise_blanker_new(double fs) {
  NoiseBlanker nb;
  nb.hold_len = std::max<std::uint64_t>(saturate_round<std::uint64_t>(fs / 12000.0), 2);
  nb.max_run = std::max<std::uint64_t>(saturate_round<std::uint64_t>(fs / 1000.0), 4);
  return nb;
}

void noise_blanker_step(NoiseBlanker& nb, std::span<IqSample> samples) {
  // The state lives in locals for the loop: the sample writes could otherwise alias it, and
  // every sample would wait for the last one's level to go through memory.
  std::uint64_t hold = nb.hold;
  std::uint64_t run = nb.run;
  float level = nb.level;
  const std::uint64_t hold_len = nb.hold_len;
  const std::uint64_t max_run = nb.max_run;
  const float factor = nb.factor;
  for (IqSample& x : samples) {
    const float re = x.real();
    const float im = x.imag();
    const float m = std::sqrt(re * re + im * im);
    // At the start, and after a NaN sample, the sample itself is the reference.
    const bool settled = level > 0.0f && level <= std::numeric_limits<float>::max();
    const float r = settled ? level : std::max(m, 1e-9f);
    const float t = factor * r;
    if (m > t) {
      ++run;
      if (run > max_run) {
        // Too long for an impulse: a signal. Lift the average to about half its magnitude so
        // that the rest of it stays below the threshold.
        hold = 0;
        level = 0.5f * m + 0.0005f * (std::min(m, t) - 0.5f * m);
        continue;
      }
      hold = hold_len;
    } else {
      run = 0;
    }
    level = r + 0.0005f * (std::min(m, t) - r);
    if (hold > 0) {
      --hold;
      x = IqSample{};
    }
  }
  nb.hold = hold;
  nb.run = run;
  nb.level = level;
}

}  // namespace koral
