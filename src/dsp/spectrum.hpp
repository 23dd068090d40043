// Signal processing: the analysis windows, the windowed-sinc low-pass design and the spectrum,
// which turns a continuous stream of I/Q samples into one line of power levels every hop samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dsp/fft.hpp"
#include "platform/iq_block.hpp"

namespace koral {

enum class WindowKind : std::uint8_t { Hann = 0, BlackmanHarris = 1 };

// The periodic window of n points (divisor n, not n − 1).
std::vector<float> fft_window(WindowKind kind, std::size_t n);

// Windowed-sinc low-pass of `taps` coefficients around `centre`, cut-off fc in cycles per
// sample. Not normalised: callers divide by the sum for unit gain at DC.
std::vector<double> fir_lowpass(std::size_t taps, double centre, double fc);

// Levels are dB of power relative to a full-scale complex tone: such a tone on a bin reads
// 0 dB there. line[size/2] is DC, line[l] lies at (l − size/2)·fs/size from the centre.
struct Spectrum {
  std::vector<float> window;
  std::vector<IqSample> ring;  // the last `size` samples; ring[pos] is the oldest
  std::vector<float> line;     // the latest line
  Fft fft;                     // its buffer is the work area: windowed samples in, transform out
  std::uint64_t size = 0;
  std::uint64_t hop = 0;
  std::uint64_t pos = 0;
  std::uint64_t since = 0;  // samples taken since the last line
  float gain_db = 0.0f;     // 20·log10 of the window's sum, removed from every level
};

// size ≥ 1.
Spectrum spectrum_new(std::size_t size, std::size_t hop, WindowKind kind);

namespace detail {
// Appends samples to the ring; they never reach past the next line.
void spectrum_take(Spectrum& spectrum, std::span<const IqSample> samples);
// Turns the ring into `line`.
void spectrum_line(Spectrum& spectrum);
}  // namespace detail

// Hands every line finished during the slice, in order, to sink(std::span<const float>). The
// span is the spectrum's own line, valid until the next line: a sink that keeps it copies it.
template <class Sink>
void spectrum_step(Spectrum& spectrum, std::span<const IqSample> samples, Sink&& sink) {
  // A hop of 0 still gives a line for every sample, as a hop of 1 does.
  const std::uint64_t hop = spectrum.hop == 0 ? 1 : spectrum.hop;
  while (!samples.empty()) {
    const std::uint64_t missing = spectrum.since < hop ? hop - spectrum.since : 1;
    const std::size_t n = missing < samples.size() ? missing : samples.size();
    detail::spectrum_take(spectrum, samples.first(n));
    samples = samples.subspan(n);
    if (spectrum.since >= hop) {
      spectrum.since = 0;
      detail::spectrum_line(spectrum);
      sink(std::span<const float>(spectrum.line));
    }
  }
}

}  // namespace koral
