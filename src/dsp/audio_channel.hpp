// Signal processing: the tuned-signal audio channel. Mixes the receive frequency down to zero,
// low-passes and decimates to about 6000 samples per second, narrows the signal with the CW
// filter, levels it with an automatic gain control and mixes it up to the beat note.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/iq_block.hpp"

namespace koral {

struct AudioChannel {
  std::vector<float> taps;      // anti-alias low-pass at 2500 Hz, odd length 31..1201
  std::vector<IqSample> delay;  // 2 × taps: each sample at delay_pos and delay_pos + L
  std::uint64_t delay_pos = 0;
  std::vector<float> cw_taps;      // CW low-pass at half the width, odd length 63..1201
  std::vector<IqSample> cw_delay;  // 2 × cw_taps, stored twice like `delay`
  std::uint64_t cw_pos = 0;
  double rate = 0.0;  // input rate, Hz
  std::uint64_t decim = 1;
  double out_rate = 0.0;          // rate / decim
  double nco_phase = 0.0;         // radians, −π … π
  std::uint64_t decim_count = 0;  // input samples since the last output sample
  double bfo_phase = 0.0;         // radians, −π … π
  float bandwidth = 0.0f;         // the width the CW filter was last designed for, Hz
  float peak = 0.0001f;           // AGC peak follower of the filtered magnitude
  float average = 0.0001f;        // AGC floor follower
  float gain = 1.0f;
  // `taps` and `cw_taps` with every value twice (t0, t0, t1, t1, …), for the dot products.
  std::vector<float> taps_paired;
  std::vector<float> cw_taps_paired;
};

// For the input rate fs (Hz) and the CW filter width bw (Hz).
AudioChannel audio_channel_new(double fs, float bw);

// Redesigns the CW filter when the width changed by 0.5 Hz or more; the new filter starts
// silent, the rest of the state stays.
void set_bandwidth(AudioChannel& channel, float bw);

// Appends one audio sample in −1 … +1 per output period to `out`. offset is the receive
// frequency minus the centre frequency (Hz), pitch the beat note (Hz).
void audio_channel_step(AudioChannel& channel, std::span<const IqSample> samples, double offset,
                        float bw, float pitch, std::vector<float>& out);

}  // namespace koral
