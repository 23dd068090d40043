// Signal processing: the noise blanker. Zeroes short impulses (static crashes) in the wide I/Q
// stream, with a few samples after each; bursts longer than an impulse can last pass as signal.
#pragma once

#include <cstdint>
#include <span>

#include "platform/iq_block.hpp"

namespace koral {

struct NoiseBlanker {
  std::uint64_t hold = 0;      // samples still to be zeroed
  std::uint64_t hold_len = 2;  // samples zeroed from an impulse sample on, that sample included
  std::uint64_t run = 0;       // consecutive samples above the threshold so far
  std::uint64_t max_run = 4;   // longest run still treated as an impulse
  float level = 0.0f;          // running average of the clipped magnitude
  float factor = 5.0f;         // threshold as a multiple of the average
};

// For the sample rate fs (Hz).
NoiseBlanker noise_blanker_new(double fs);

// Rewrites the block in place; the state carries over to the next block.
void noise_blanker_step(NoiseBlanker& blanker, std::span<IqSample> samples);

}  // namespace koral
