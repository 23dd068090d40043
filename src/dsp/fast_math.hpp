// Signal processing: the inner loops of the spectrum and the audio channel, written so that the
// compiler turns them into vector code. Each stays within a few float roundings of the plain
// library functions it replaces.
#pragma once

#include <cstddef>
#include <span>

#include "platform/iq_block.hpp"

namespace koral {

// out[i] = 10·log10(|in[i]|² + 1e−30) − minus_db. A NaN gives NaN and an infinity +∞.
void power_db(std::span<const IqSample> in, float minus_db, float* out);

// cos and sin of every phase, rounded to 32-bit floats. Phases lie within −π … π.
void sin_cos(std::span<const double> phase, float* cos_out, float* sin_out);

// Σ taps[i]·v[i] over n complex values, with the real taps stored twice each
// (t0, t0, t1, t1, …) so that one straight float loop scales both parts.
IqSample dot_paired(const float* taps_paired, const IqSample* v, std::size_t n);

}  // namespace koral
