/*
 * Tests the stages of audio output separately: a bounded queue that keeps the newest samples,
 * conversion to 16 bits, the callbacks that spread mono samples over the channels, and the
 * resampler that bridges two sample rates. The queue and the resampler carry state from call to
 * call, so several tests split their input over calls and check what is left behind. Small whole
 * numbers serve as queue samples, which makes a lost or reordered one visible in the result. The
 * last two tests cover an output that has no stream.
 */
#include "engine/audio_output.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace koral {
namespace {

// Empties the queue. The size is checked before every pop because an empty queue also returns 0,
// which could not be told from a real sample.
std::vector<float> pop_all(AudioFifo& fifo) {
  std::vector<float> out;
  while (fifo.size() > 0) out.push_back(fifo.pop());
  return out;
}

// Both ends are included, and from > to gives an empty vector. Floats hold these small integers
// exactly, so exact comparison is sound.
std::vector<float> counting(int from, int to) {
  std::vector<float> v;
  for (int i = from; i <= to; ++i) v.push_back(static_cast<float>(i));
  return v;
}

TEST(AudioFifo, KeepsTheNewestSamplesUpToTheLimit) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> pushes;
    std::size_t limit;
    std::vector<float> expected;
  };
  // In the overflow case nine samples meet a limit of 6, so 1 to 3 go and 4 to 9 stay. A single
  // push larger than the limit keeps only its own tail.
  const Case cases[] = {
      {"within_the_limit", {counting(1, 3), counting(4, 5)}, 8, counting(1, 5)},
      {"overflow_drops_the_oldest", {counting(1, 5), counting(6, 9)}, 6, counting(4, 9)},
      {"one_push_beyond_the_limit", {counting(1, 20)}, 4, counting(17, 20)},
      {"exactly_the_limit", {counting(1, 4)}, 4, counting(1, 4)},
      {"limit_zero_keeps_nothing", {counting(1, 3)}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioFifo fifo;
    for (const auto& p : c.pushes) fifo.push(p, c.limit);
    EXPECT_LE(fifo.size(), c.limit);
    EXPECT_EQ(pop_all(fifo), c.expected);
  }
}

TEST(AudioFifo, StaysInOrderAcrossTheRingsEnd) {
  AudioFifo fifo;
  fifo.push(counting(1, 4), 5);
  EXPECT_EQ(fifo.pop(), 1.0f);
  EXPECT_EQ(fifo.pop(), 2.0f);
  fifo.push(counting(5, 8), 5);  // wraps, and drops 3
  EXPECT_EQ(pop_all(fifo), counting(4, 8));
  EXPECT_EQ(fifo.pop(), 0.0f);  // empty gives silence
  // The pop on the empty queue must not have moved the read position, or 9 and 10 would come out
  // wrong.
  fifo.push(counting(9, 10), 5);
  EXPECT_EQ(pop_all(fifo), counting(9, 10));
}

TEST(AudioFifo, ANewLimitKeepsTheNewestSamples) {
  AudioFifo fifo;
  fifo.push(counting(1, 6), 8);
  fifo.pop();
  // An empty push still applies its limit: 2 to 6 are queued after the pop, and a limit of 3
  // leaves 4 to 6.
  fifo.push({}, 3);
  EXPECT_EQ(pop_all(fifo), counting(4, 6));
}

// The scale is 32767 and the fraction is cut towards zero: 0.5 gives 16383.5 and so 16383, and
// -0.99999 gives -32766. Only values below full scale negative reach -32768, and NaN becomes
// silence.
TEST(AudioSampleI16, ScalesLimitsAndTruncates) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float x;
    std::int16_t expected;
  } cases[] = {{1.0f, 32767}, {-1.0f, -32767}, {1.5f, 32767}, {-1.5f, -32768},
               {0.5f, 16383}, {-0.5f, -16383}, {0.0f, 0},     {nan, 0},
               {inf, 32767},  {-inf, -32768},  {1e-6f, 0},    {-0.99999f, -32766}};
  for (const auto& c : cases) EXPECT_EQ(audio_sample_i16(c.x), c.expected) << c.x;
}

TEST(OutputCallback, EveryChannelOfAFrameGetsTheSameSample) {
  struct Case {
    const char* name;
    unsigned channels;
    std::size_t buffer;
    std::vector<float> expected;
  };
  // FIFO holds 0.25, -0.5, 1.0; then silence.
  const Case cases[] = {
      {"stereo", 2, 8, {0.25f, 0.25f, -0.5f, -0.5f, 1.0f, 1.0f, 0.0f, 0.0f}},
      {"mono", 1, 4, {0.25f, -0.5f, 1.0f, 0.0f}},
      {"trailing_incomplete_frame", 3, 5, {0.25f, 0.25f, 0.25f, -0.5f, -0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each callback drains the queue it is given, so both sample formats need a freshly filled
    // one.
    const auto filled = [] {
      Shared<AudioFifo> fifo;
      fifo.with([](AudioFifo& f) { f.push(std::vector<float>{0.25f, -0.5f, 1.0f}, 100); });
      return fifo;
    };
    // The 9s are outside the expected values, so a slot the callback leaves unwritten shows up,
    // including those of a trailing incomplete frame.
    std::vector<float> f32(c.buffer, 9.0f);
    audio_out_f32(filled(), f32, c.channels);
    EXPECT_EQ(f32, c.expected);

    std::vector<std::int16_t> i16(c.buffer, 9);
    audio_out_i16(filled(), i16, c.channels);
    std::vector<std::int16_t> expected;
    for (float x : c.expected) expected.push_back(audio_sample_i16(x));
    EXPECT_EQ(i16, expected);
  }
}

AudioOutput output_at(double rate) {
  AudioOutput out;
  out.sample_rate = rate;
  return out;
}

TEST(Resampler, SixKilohertzToFortyEightGivesEightSamplesEach) {
  AudioOutput out = output_at(48000.0);
  std::vector<float> got;
  resample_audio(out, std::vector<float>{0.8f, -0.8f}, 6000.0, 1.0f, got);
  ASSERT_EQ(got.size(), 16u);
  // Output runs in a straight line from the previous input sample to the current one, in 48000 /
  // 6000 = 8 steps: 0.8 / 8 = 0.1 each, then -1.6 / 8 = -0.2.
  for (int k = 0; k < 8; ++k) {
    EXPECT_FLOAT_EQ(got[k], 0.1f * k) << k;             // from the initial 0 to 0.8
    EXPECT_FLOAT_EQ(got[8 + k], 0.8f - 0.2f * k) << k;  // from 0.8 to -0.8
  }
  EXPECT_EQ(out.resample_pos, 0.0);
  EXPECT_EQ(out.last_sample, -0.8f);
}

TEST(Resampler, IsContinuousAcrossBlocks) {
  std::vector<float> input;
  for (int i = 0; i < 301; ++i) input.push_back(std::sin(0.05f * static_cast<float>(i)));
  AudioOutput whole = output_at(44100.0);
  std::vector<float> expected;
  resample_audio(whole, input, 8000.0, 0.7f, expected);

  AudioOutput pieces = output_at(44100.0);
  std::vector<float> got;
  // The pieces hold 1, 1, 55, 143 and 101 samples. The rate ratio is not whole, so the fractional
  // position has to survive each cut for the output to match exactly.
  const std::size_t cuts[] = {0, 1, 2, 57, 200, 301};
  for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
    resample_audio(pieces, std::span<const float>(input).subspan(cuts[i], cuts[i + 1] - cuts[i]),
                   8000.0, 0.7f, got);
  }
  EXPECT_EQ(got, expected);
  // About rate ratio times as many samples.
  EXPECT_NEAR(static_cast<double>(got.size()), 301 * 44100.0 / 8000.0, 2.0);
}

TEST(Resampler, EqualRatesDelayByOneSampleAndScaleByTheVolume) {
  AudioOutput out = output_at(8000.0);
  std::vector<float> got;
  resample_audio(out, std::vector<float>{0.5f, -1.0f, 0.25f}, 8000.0, 0.5f, got);
  // Each output is the input before it times 0.5, starting from the initial 0; the final 0.25 is
  // still held back.
  EXPECT_EQ(got, (std::vector<float>{0.0f, 0.25f, -0.5f}));
}

TEST(Resampler, AZeroChannelRateEmitsNothingAndDoesNotHang) {
  AudioOutput out = output_at(48000.0);
  std::vector<float> got;
  // A rate of zero would advance the position by nothing per output sample, so a loop waiting for
  // the next input would never end.
  resample_audio(out, std::vector<float>{0.5f, 0.5f}, 0.0, 1.0f, got);
  resample_audio(out, std::vector<float>{0.5f}, std::nan(""), 1.0f, got);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(out.resample_pos, 0.0);
}

TEST(PushAudio, WithoutAStreamNothingIsQueuedNorResampled) {
  AudioOutput out = output_at(48000.0);
  const std::vector<float> audio(600, 0.5f);
  push_audio(out, {.samples = audio, .channel_rate = 6000.0, .volume = 1.0f});
  EXPECT_EQ(out.fifo.with([](AudioFifo& f) { return f.size(); }), 0u);
  // A resampler run would have left 0.5 here.
  EXPECT_EQ(out.last_sample, 0.0f);
}

TEST(OpenAudioOutput, AConfigurationThatCannotBeUsedLeavesNoStream) {
  AudioDevice device;
  device.name = "Scheda";
  device.output_channels = 2;
  const struct {
    const char* name;
    Result<StreamConfig> config;
    const char* error;
    // An unreadable configuration leaves the rate at 48000, while an unsupported format still
    // passes on the rate of its configuration.
    double rate;
  } cases[] = {
      {"unreadable", Failure{"guasto"}, "Uscita audio: guasto", 48000.0},
      {"integer_32", StreamConfig{2, 44100, SampleFormat::i32},
       "Formato audio non supportato: intero a 32 bit", 44100.0},
      {"float_64", StreamConfig{2, 96000, SampleFormat::f64},
       "Formato audio non supportato: virgola mobile a 64 bit", 96000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OpenedAudioOutput opened = open_audio_output_on(device, c.config);
    EXPECT_EQ(opened.error, c.error);
    EXPECT_FALSE(opened.output.stream.has_value());
    EXPECT_EQ(opened.output.sample_rate, c.rate);
  }
}

}  // namespace
}  // namespace koral
