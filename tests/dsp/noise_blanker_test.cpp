#include "dsp/noise_blanker.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "signals.hpp"

namespace koral {
namespace {

// A quiet stream of constant magnitude 0.01: the average settles on it at once.
std::vector<IqSample> quiet(std::size_t n) { return test::tone(96000, 1234, 0.01, n); }

// Indices of the samples the blanker changed.
std::vector<std::size_t> changed(const std::vector<IqSample>& before,
                                 const std::vector<IqSample>& after) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) {
      EXPECT_EQ(after[i], IqSample{}) << "sample " << i << " changed but not to zero";
      out.push_back(i);
    }
  }
  return out;
}

std::vector<std::size_t> range(std::size_t from, std::size_t to) {
  std::vector<std::size_t> out;
  for (std::size_t i = from; i < to; ++i) out.push_back(i);
  return out;
}

std::vector<IqSample> blanked(std::vector<IqSample> x, double fs = 96000) {
  NoiseBlanker nb = noise_blanker_new(fs);
  noise_blanker_step(nb, x);
  return x;
}

TEST(NoiseBlanker, HoldAndRunLengthsPerRate) {
  struct Case {
    double fs;
    std::uint64_t hold_len;
    std::uint64_t max_run;
  };
  for (const Case& c :
       {Case{96000, 8, 96}, Case{48000, 4, 48}, Case{192000, 16, 192}, Case{250000, 21, 250},
        Case{18000, 2, 18}, Case{2000, 2, 4}, Case{0, 2, 4}, Case{std::nan(""), 2, 4}}) {
    const NoiseBlanker nb = noise_blanker_new(c.fs);
    EXPECT_EQ(nb.hold_len, c.hold_len) << c.fs;
    EXPECT_EQ(nb.max_run, c.max_run) << c.fs;
    EXPECT_EQ(nb.hold, 0u);
    EXPECT_EQ(nb.run, 0u);
    EXPECT_EQ(nb.level, 0.0f);
    EXPECT_EQ(nb.factor, 5.0f);
  }
}

TEST(NoiseBlanker, TheFirstSampleIsNeverBlanked) {
  auto x = quiet(100);
  x[0] = IqSample(0.8f, 0.6f);
  EXPECT_TRUE(changed(x, blanked(x)).empty());
}

TEST(NoiseBlanker, ImpulsesAreZeroedWithTheSamplesAfterThem) {
  struct Case {
    std::vector<std::size_t> impulses;
    std::vector<std::size_t> zeroed;
  };
  const Case cases[] = {
      {{1000}, range(1000, 1008)},        // hold_len 8 at 96 kHz
      {{1000, 1003}, range(1000, 1011)},  // a second one within the hold extends it
      {{1000, 1008}, range(1000, 1016)},  // right after the first stretch
      {{1000, 1020},
       [] {  // far apart: two stretches
         auto r = range(1000, 1008);
         for (std::size_t i = 1020; i < 1028; ++i) r.push_back(i);
         return r;
       }()},
      {range(1000, 1096), range(1000, 1103)},  // a run of max_run is still an impulse
      {{1999}, {1999}},                        // the hold runs past the end of the block
  };
  for (const Case& c : cases) {
    auto x = quiet(2000);
    for (std::size_t i : c.impulses) x[i] *= 10.0f;
    EXPECT_EQ(changed(x, blanked(x)), c.zeroed) << c.impulses.front();
  }
}

TEST(NoiseBlanker, LongBurstsPassAfterMaxRunSamples) {
  auto x = quiet(3000);
  for (std::size_t i = 1000; i < 1300; ++i) x[i] *= 10.0f;  // 0.1 for 300 samples
  NoiseBlanker nb = noise_blanker_new(96000);
  auto y = x;
  noise_blanker_step(nb, std::span(y).first(1097));
  // The first max_run samples are zeroed; the next one passes and lifts the average to
  // about half the burst's magnitude.
  EXPECT_EQ(
      changed(std::vector(x.begin(), x.begin() + 1097), std::vector(y.begin(), y.begin() + 1097)),
      range(1000, 1096));
  EXPECT_NEAR(nb.level, 0.05f, 0.001f);
  EXPECT_EQ(nb.hold, 0u);
  // The rest of the burst stays below the new threshold, and so does the quiet after it.
  noise_blanker_step(nb, std::span(y).subspan(1097));
  EXPECT_EQ(changed(x, y), range(1000, 1096));
  EXPECT_EQ(nb.run, 0u);
}

TEST(NoiseBlanker, StateCarriesAcrossBlocks) {
  auto x = quiet(6000);
  for (std::size_t i : {500u, 503u, 1200u, 2999u, 3000u, 4500u}) x[i] *= 20.0f;
  for (std::size_t i = 5000; i < 5200; ++i) x[i] *= 10.0f;
  const auto want = blanked(x);
  for (std::size_t block : {1u, 3u, 7u, 96u, 97u, 1000u}) {
    auto y = x;
    NoiseBlanker nb = noise_blanker_new(96000);
    for (std::size_t at = 0; at < y.size(); at += block) {
      noise_blanker_step(nb, std::span(y).subspan(at, std::min(block, y.size() - at)));
    }
    EXPECT_EQ(y, want) << block;
  }
}

TEST(NoiseBlanker, NonFiniteSamplesNeitherStickNorStopTheBlanking) {
  const float inf = std::numeric_limits<float>::infinity();
  auto x = quiet(3000);
  x[500] = IqSample(inf, 0.0f);
  x[1000] = IqSample(std::nanf(""), 0.0f);
  x[2000] *= 10.0f;
  NoiseBlanker nb = noise_blanker_new(96000);
  auto y = x;
  noise_blanker_step(nb, y);
  // The infinity is an impulse like any other; after the NaN the average starts afresh from
  // the next sample, and a later impulse is blanked again.
  for (std::size_t i = 500; i < 508; ++i) EXPECT_EQ(y[i], IqSample{}) << i;
  for (std::size_t i = 2000; i < 2008; ++i) EXPECT_EQ(y[i], IqSample{}) << i;
  EXPECT_EQ(y[1001], x[1001]);
  EXPECT_EQ(y[1999], x[1999]);
  EXPECT_NEAR(nb.level, 0.01f, 1e-4f);
}

}  // namespace
}  // namespace koral
