// Receiver engine: the pipeline of one sample rate and centre frequency. Every block of I/Q
// samples goes through the noise blanker, the tuned-signal audio channel, the waterfall (one
// row of pixels every 10 ms, the display spectrum, the noise floor) and the detection spectrum,
// whose 5-ms lines drive the decoder pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dsp/audio_channel.hpp"
#include "dsp/noise_blanker.hpp"
#include "dsp/spectrum.hpp"
#include "engine/audio_output.hpp"
#include "engine/call_list.hpp"
#include "engine/decoder_pool.hpp"
#include "engine/engine_params.hpp"
#include "platform/iq_block.hpp"

namespace koral {

// Levels are dB of power; this one means "no data yet".
inline constexpr float NO_LEVEL_DB = -150.0f;
inline constexpr float START_NOISE_FLOOR_DB = -120.0f;
// The waterfall FFT grows with the rate up to this size, reached at about 2.2 MHz; every
// source rate lies below (wider rates would only cost memory and time, not resolution).
inline constexpr std::size_t MAX_WATERFALL_SIZE = 65536;
// The most decoders the settings allow; the pool's storage is reserved for them once, because
// a Decoder is copied, not moved, when a vector grows (its call tracker's queue may throw when
// moved), and a copy would lose every word's reserved storage.
inline constexpr std::size_t DECODER_CAPACITY = 400;
// A sample component beyond this (120 dB over full scale) can only be a broken sample; it
// would overflow the FFT sums into infinities and NaN.
inline constexpr float SAMPLE_LIMIT = 1e6f;
// Samples this far under the band's noise are no signal: a dropout that leaves a converter's
// last bit of dither. A sound card or receiver drops out for a second or so; a level this low
// that lasts longer is the band's own (a gain switched), and is heard again.
inline constexpr float QUIET_UNDER_FLOOR_DB = 25.0f;
inline constexpr double MAX_QUIET_SECONDS = 2.0;

// The rows one block produced, oldest first. The storage stays from block to block, so that
// a row never allocates once the longest block has been seen.
class PixelRows {
 public:
  explicit PixelRows(std::size_t width = 0) : width_(width) {}
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::size_t width() const { return width_; }
  std::span<const std::uint8_t> operator[](std::size_t i) const {
    return std::span<const std::uint8_t>(pixels_).subspan(i * width_, width_);
  }
  void clear() { count_ = 0; }
  // A new row at the end, of width() pixels with unspecified contents.
  std::span<std::uint8_t> add();

 private:
  std::vector<std::uint8_t> pixels_;
  std::size_t width_ = 0;
  std::size_t count_ = 0;
};

struct Pipeline {
  AudioChannel channel;
  Spectrum waterfall;                  // N bins, 100 lines per second
  Spectrum detect;                     // M = N/2 bins, 200 lines per second
  std::vector<float> prev;             // N: the previous waterfall line, for the anti-click minimum
  std::vector<float> hold;             // M: peak-hold of `smooth`, falling 10 dB per second
  std::vector<float> smooth;           // M: the detection lines smoothed per bin
  std::vector<Decoder> decoders{};     // in creation order
  std::vector<float> audio{};          // the current block's tuned audio
  PixelRows rows;                      // the current block's waterfall rows
  std::vector<float> display;          // N: exponential average of the waterfall lines
  std::vector<std::uint32_t> codes{};  // output of one Morse step
  CallMap calls{};
  double sample_rate = 0.0;
  double centre_hz = 0.0;
  NoiseBlanker blanker;
  std::uint64_t bins = 0;        // M
  std::uint64_t line_count = 0;  // detection lines so far: the decoders' clock
  std::uint64_t next_id = 1;
  std::uint64_t row_count = 0;
  std::uint64_t preroll_samples = 0;  // demonstration samples still to generate unpaced
  float noise_floor_db = START_NOISE_FLOOR_DB;
  float rx_level_db = NO_LEVEL_DB;

  // Work areas of the floor measurements, sized once.
  std::vector<float> floor_values;    // every fourth waterfall bin
  std::vector<float> segment_values;  // one detection segment, or one value per segment
  // The segment floors held as `hold` holds the levels, line by line: each falls no faster than
  // a peak-hold and is lifted at once by a line whose floor stands well above it, so that a peak
  // is judged against the noise its hold saw (after a sudden fall of the noise, the hold keeps
  // the old noise's peaks for seconds while the floor follows within lines; a short burst lifts
  // both together).
  std::vector<float> held_floors;
  std::vector<std::uint8_t> taken;  // per detection bin: a decoder lies within the spacing

  // The last HISTORY_LINES detection lines (line n in slot n mod HISTORY_LINES, `bins` values
  // each), so that a new decoder first hears the second before it was started: a decoder starts
  // at a detection, most often in the middle of its station's first mark.
  std::vector<float> history;
  std::vector<std::uint8_t> history_silent;  // per slot: the line carried no level
  std::uint64_t history_lines = 0;           // lines kept, up to HISTORY_LINES

  // Digital silence: a run of exactly zero samples at least one detection hop long (a dropout
  // of the sound card or receiver, or broken samples cleaned to zero), or of quiet samples, far
  // below anything the band showed (a converter whose input fell silent gives its last bit of
  // dither), for at most MAX_QUIET_SECONDS. A detection line whose window holds any of it carries
  // no level.
  std::uint64_t zero_run = 0;       // zero samples ending the stream so far
  std::uint64_t quiet_run = 0;      // quiet samples (zeros included) ending the stream so far
  std::uint64_t since_silence = 0;  // samples since the last one of such a run, up to M
  // Both parts of a quiet sample lie within this: the amplitude of noise QUIET_UNDER_FLOOR_DB
  // under the band's held floors (0 until they have been measured).
  float quiet_amplitude = 0.0f;
};

// The waterfall FFT size N for a rate: the smallest power of two, at least 256, with a
// resolution of 33.936 Hz or finer, up to MAX_WATERFALL_SIZE.
std::size_t waterfall_size(double sample_rate);

// filter_bw is the CW filter width the audio channel starts with.
Pipeline pipeline_new(double sample_rate, double centre_hz, float filter_bw);

// Runs one block through every step, in place (non-finite samples become 0, the noise blanker
// rewrites what it blanks). The audio goes to `output` unless the pre-roll runs or audio is
// muted; an output without a stream takes nothing.
void process_block(Pipeline& p, IqBlock& block, const EngineParams& params, AudioOutput& output);

// The waterfall part of process_block: appends the block's rows to p.rows.
void waterfall_step(Pipeline& p, std::span<const IqSample> block, bool anticlick);

// 2·(dB + 150) truncated and limited to 0..255; NaN gives 0.
std::uint8_t waterfall_pixel(float db);

// The k-th smallest of the noise-floor values (counting from 0), NaN above every number;
// reorders the values. k < values.size().
float select_floor(std::span<float> values, std::size_t k);

// Sets quiet_amplitude from the held floors of the detection segments (their median).
void measure_quiet_amplitude(Pipeline& p);

// The frequency of detection bin j, refined to the vertex of the parabola through the smoothed
// levels of j and its neighbours when they form a peak (at most half a bin away).
double bin_to_hz(const Pipeline& p, std::uint64_t j);

// The engine's smoothed processing load after one more block of n samples at sample_rate that
// took `seconds` to process. An empty block leaves it unchanged.
float next_load(float load, double seconds, std::size_t n, double sample_rate);

}  // namespace koral
