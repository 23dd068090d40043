/*
 * Tests the parts of the sound card input that need no sound device: conversion of interleaved
 * buffers to I/Q samples, the capture callback, and the choice of a stream configuration. The
 * conversion table is written once in floats and scaled to each integer format, so that all
 * formats are held to the same result. The callback test feeds buffers by hand and reads the
 * blocks from the other end of the channel. The configuration cases are plain values, with
 * failures to read the device among them.
 */
#include "engine/soundcard.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace koral {
namespace {

// Interleaved values that every capture format holds exactly, so one table checks all three
// conversions: floats as given, integers at their full scale.
struct FramesCase {
  const char* name;
  std::vector<float> samples;
  // Samples per frame, including channels that the conversion ignores.
  unsigned channels;
  bool iq_swap;
  IqBlock expected;
};

const FramesCase FRAMES_CASES[] = {
    {"stereo", {0.5f, -0.25f, 0.125f, 0.75f}, 2, false, {{0.5f, -0.25f}, {0.125f, 0.75f}}},
    {"stereo_swapped", {0.5f, -0.25f, 0.125f, 0.75f}, 2, true, {{-0.25f, 0.5f}, {0.75f, 0.125f}}},
    {"mono_gives_no_q", {0.5f, -0.25f}, 1, false, {{0.5f, 0.0f}, {-0.25f, 0.0f}}},
    {"mono_swapped_gives_no_i", {0.5f, -0.25f}, 1, true, {{0.0f, 0.5f}, {0.0f, -0.25f}}},
    {"four_channels_use_the_first_two",
     {0.5f, -0.25f, -1.0f, -1.0f, 0.125f, 0.75f, -1.0f, -1.0f},
     4,
     false,
     {{0.5f, -0.25f}, {0.125f, 0.75f}}},
    {"full_scale_negative", {-1.0f, -1.0f}, 2, false, {{-1.0f, -1.0f}}},
    {"trailing_single_sample", {0.5f, -0.25f, 0.125f}, 2, false, {{0.5f, -0.25f}, {0.125f, 0.0f}}},
    {"trailing_partial_frame_of_two",
     {0.5f, -0.25f, -1.0f, 0.125f, 0.75f},
     3,
     false,
     {{0.5f, -0.25f}, {0.125f, 0.75f}}},
    {"empty_buffer", {}, 2, false, {}},
    {"no_channels", {0.5f, 0.5f}, 0, false, {}},
};

template <class S>
std::vector<S> to_integers(const std::vector<float>& samples, double full_scale) {
  std::vector<S> out;
  for (float x : samples) out.push_back(static_cast<S>(static_cast<double>(x) * full_scale));
  return out;
}

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const FramesCase& c, std::ostream* os) { *os << c.name; }

class FramesToIq : public testing::TestWithParam<FramesCase> {};

TEST_P(FramesToIq, EveryFormatGivesTheSameSamples) {
  const FramesCase& c = GetParam();
  EXPECT_EQ(frames_to_iq_f32(c.samples, c.channels, c.iq_swap), c.expected);
  EXPECT_EQ(
      frames_to_iq_i32(to_integers<std::int32_t>(c.samples, 2147483648.0), c.channels, c.iq_swap),
      c.expected);
  EXPECT_EQ(frames_to_iq_i16(to_integers<std::int16_t>(c.samples, 32768.0), c.channels, c.iq_swap),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FramesToIq, testing::ValuesIn(FRAMES_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FramesToIq, IntegerScaleIsTwoToTheMinusBits) {
  const std::int16_t i16[] = {-32768, 32767, 1, -1};
  const IqBlock a = frames_to_iq_i16(i16, 2, false);
  // The divisor is 32768, not 32767, so the largest positive sample is 32767 / 32768 and stays
  // just below one.
  EXPECT_EQ(a[0], IqSample(-1.0f, 0.999969482421875f));
  EXPECT_EQ(a[1], IqSample(1.0f / 32768.0f, -1.0f / 32768.0f));

  const std::int32_t i32[] = {std::numeric_limits<std::int32_t>::min(), 1 << 30, 1, -1};
  const IqBlock b = frames_to_iq_i32(i32, 2, false);
  // 2^30 / 2^31 = 0.5, while the smallest step in the next check is 2^-31.
  EXPECT_EQ(b[0], IqSample(-1.0f, 0.5f));
  EXPECT_EQ(b[1], IqSample(0x1p-31f, -0x1p-31f));
}

TEST(CaptureCallback, SendsOneBlockPerBufferAndDropsWhenNobodyReceives) {
  auto [sender, receiver] = make_channel<IqBlock>();
  CaptureState state{sender, 2, false};
  sender.release();
  // Six samples on two channels make a block of three; the second call passes two samples and
  // makes a block of one. The blocks must stay separate and in order.
  const std::int16_t buffer[] = {16384, -16384, 0, 8192, 1, 2};
  iq_in_i16(state, buffer);
  iq_in_i16(state, std::span<const std::int16_t>(buffer, 2));

  IqBlock block;
  ASSERT_EQ(receiver.try_recv(block), RecvStatus::item);
  EXPECT_EQ(block.size(), 3u);
  EXPECT_EQ(block[0], IqSample(0.5f, -0.5f));
  ASSERT_EQ(receiver.try_recv(block), RecvStatus::item);
  EXPECT_EQ(block.size(), 1u);
  EXPECT_EQ(receiver.try_recv(block), RecvStatus::empty);

  { IqReceiver gone = std::move(receiver); }
  iq_in_i16(state, buffer);  // the engine let go: the block is dropped, nothing else happens
}

// The choice of a capture configuration from the device's listed ranges.
struct ConfigCase {
  const char* name;
  Result<std::vector<ConfigRange>> ranges;
  Result<StreamConfig> fallback;
  std::uint32_t rate;
  Result<StreamConfig> expected;
};

// No case requests 44100 Hz, so this rate in a result shows that the fallback was taken.
const StreamConfig DEFAULT_CONFIG{2, 44100, SampleFormat::f32};

// The first range with at least two channels that contains the requested rate wins, even if a
// later one has a wider format. Otherwise the fallback is used unchanged, mono included, unless it
// has no channels. For example, 50000 Hz fits a range of 8000 to 96000 but not two ranges fixed at
// 48000 and 96000.
std::vector<ConfigCase> config_cases() {
  using R = std::vector<ConfigRange>;
  return {
      {"first_fitting_range_at_the_requested_rate",
       R{{2, 48000, 48000, SampleFormat::i16},
         {2, 96000, 96000, SampleFormat::i16},
         {2, 96000, 96000, SampleFormat::i32}},
       DEFAULT_CONFIG, 96000, StreamConfig{2, 96000, SampleFormat::i16}},
      {"mono_ranges_are_passed_over",
       R{{1, 8000, 192000, SampleFormat::i16}, {4, 8000, 192000, SampleFormat::i32}},
       DEFAULT_CONFIG, 96000, StreamConfig{4, 96000, SampleFormat::i32}},
      {"rate_inside_a_range", R{{2, 8000, 96000, SampleFormat::f32}}, DEFAULT_CONFIG, 50000,
       StreamConfig{2, 50000, SampleFormat::f32}},
      {"rate_above_every_range_takes_the_default", R{{2, 8000, 96000, SampleFormat::i16}},
       DEFAULT_CONFIG, 192000, DEFAULT_CONFIG},
      {"unlisted_rate_takes_the_default",
       R{{2, 48000, 48000, SampleFormat::i16}, {2, 96000, 96000, SampleFormat::i16}},
       DEFAULT_CONFIG, 50000, DEFAULT_CONFIG},
      {"mono_default_is_used_as_it_is", R{{1, 48000, 48000, SampleFormat::i16}},
       StreamConfig{1, 48000, SampleFormat::i16}, 48000, StreamConfig{1, 48000, SampleFormat::i16}},
      {"ranges_that_cannot_be_read_take_the_default", Failure{"no ranges"}, DEFAULT_CONFIG, 48000,
       DEFAULT_CONFIG},
      {"default_that_cannot_be_read", R{}, Failure{"rotto"}, 48000, Failure{"Ingresso: rotto"}},
      {"default_without_channels_is_refused", R{}, StreamConfig{0, 48000, SampleFormat::f32}, 48000,
       Failure{"Ingresso: configurazione senza canali"}},
  };
}

TEST(ChooseCaptureConfig, Cases) {
  for (const ConfigCase& c : config_cases()) {
    SCOPED_TRACE(c.name);
    const auto got = choose_capture_config(c.ranges, c.fallback, c.rate);
    ASSERT_EQ(got.ok(), c.expected.ok());
    // A failed result has no configuration to read, so its error text is compared and the field
    // checks are passed over.
    if (!got) {
      EXPECT_EQ(got.error(), c.expected.error());
      continue;
    }
    EXPECT_EQ(got->channels, c.expected->channels);
    EXPECT_EQ(got->sample_rate, c.expected->sample_rate);
    EXPECT_EQ(got->format, c.expected->format);
  }
}

}  // namespace
}  // namespace koral
