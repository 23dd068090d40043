// The demonstration band generator written sample by sample, exactly in the order of its
// description, with the library's sine, cosine and logarithm throughout. The real generator
// reorders the work for speed and must give the same bits.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "demo/demo_band.hpp"

namespace koral::test {

// Advances x in place, so the order of calls decides which value goes where. The top 53 bits times
// 2^-53 fill a double exactly and give a value in [0, 1). A state of 0 would stay 0.
inline double literal_draw(uint64_t& x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return static_cast<double>(x >> 11) * 0x1p-53;
}

inline IqBlock literal_next_block(DemoBand& band, std::size_t n) {
  constexpr double two_pi = 2.0 * std::numbers::pi;
  IqBlock block(n);
  const double sigma = band.noise_sigma;
  for (IqSample& s : block) {
    // Four separate statements fix the order of the draws; inside one expression the compiler
    // could choose it.
    const double u1 = literal_draw(band.rng);
    const double u2 = literal_draw(band.rng);
    const double u3 = literal_draw(band.rng);
    const double u4 = literal_draw(band.rng);
    // The floor of 1e-12 keeps the logarithm finite when a draw is 0, which limits a noise value
    // to about 7.4 sigma.
    s = {static_cast<float>(std::sqrt(-2.0 * std::log(std::max(u1, 1e-12))) *
                            std::cos(two_pi * u2) * sigma),
         static_cast<float>(std::sqrt(-2.0 * std::log(std::max(u3, 1e-12))) *
                            std::cos(two_pi * u4) * sigma)};
  }
  for (IqSample& s : block) {
    if (band.crash_left > 0) {
      band.crash_left -= 1;
      const float a = static_cast<float>(literal_draw(band.rng)) + 0.8f;
      const double v = literal_draw(band.rng);
      s = {v <= 0.5 ? s.real() - a : s.real() + a, s.imag() + a / 2};
    } else if (band.crash_countdown > 0) {
      band.crash_countdown -= 1;
    } else {
      // The wait is 20000 to 109999 samples. The sample that draws it is left alone; the next
      // three are hit, and then the countdown starts.
      band.crash_countdown = 20000 + static_cast<uint64_t>(literal_draw(band.rng) * 90000);
      band.crash_left = 3;
    }
  }
  // One station runs through the whole block before the next, which fixes both the order of the
  // float additions and that of the pause draws.
  for (DemoStation& st : band.stations) {
    for (IqSample& s : block) {
      const bool on = st.pause_dits == 0 && st.element_index < st.elements.size() &&
                      st.elements[st.element_index] == 1;
      const float target = on ? 1.0f : 0.0f;
      st.envelope = (target - st.envelope) * band.envelope_coef + st.envelope;
      if (st.envelope > 0.0001f) {
        const float g = st.envelope * st.amplitude;
        s = {s.real() + g * static_cast<float>(std::cos(st.phase)),
             s.imag() + g * static_cast<float>(std::sin(st.phase))};
      }
      st.phase += st.phase_step;
      st.phase_step += st.phase_accel;
      // One turn is taken off at most, which is enough while a step stays below a full turn.
      if (st.phase > std::numbers::pi) {
        st.phase -= two_pi;
      } else if (st.phase < -std::numbers::pi) {
        st.phase += two_pi;
      }
      st.samples_in_element += 1;
      if (st.samples_in_element >= st.samples_per_dit) {
        st.samples_in_element = 0;
        if (st.pause_dits > 0) {
          st.pause_dits -= 1;
        } else {
          // Reached only with no pause left, so the first element after a pause gets its full dit.
          // After the last element comes the next message, behind a pause of 15 to 74 dits. The
          // messages must not be empty, as their count is the divisor.
          st.element_index += 1;
          if (st.element_index >= st.elements.size()) {
            st.element_index = 0;
            st.message_index = (st.message_index + 1) % st.messages.size();
            st.elements = keying_elements(st.messages[st.message_index]);
            st.pause_dits = 15 + static_cast<uint64_t>(literal_draw(band.rng) * 60);
          }
        }
      }
    }
  }
  return block;
}

}  // namespace koral::test
