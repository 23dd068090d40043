/*
 * Tests the receive chain that turns complex samples into audio: mixing to zero, decimation behind
 * an anti-alias filter, a CW filter, gain control and a beat note. Some tests look at the designed
 * filters and the state kept between blocks, one compares the output with a 64-bit model of the
 * chain, and the rest measure pitch, level and rejection on made-up signals. Most go through
 * run(), which feeds a signal in blocks to one channel, so state carried from block to block is
 * exercised throughout.
 */
#include "dsp/audio_channel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <numeric>
#include <vector>

#include "signals.hpp"

namespace koral {
namespace {

// Collects the audio of a whole signal; audio_channel_step appends to out, so the blocks join up.
// A block of 0 stands for 10 ms of input, for example 960 samples at 96 kHz. The channel keeps its
// state afterwards, so tests can inspect it or go on.
std::vector<float> run(AudioChannel& ch, std::span<const IqSample> x, double offset, float pitch,
                       float bw = 300.0f, std::size_t block = 0) {
  if (block == 0) block = static_cast<std::size_t>(ch.rate / 100.0);
  std::vector<float> out;
  for (std::size_t at = 0; at < x.size(); at += block) {
    audio_channel_step(ch, x.subspan(at, std::min(block, x.size() - at)), offset, bw, pitch, out);
  }
  return out;
}

// Gives a view into x, which must outlive it; when x is shorter than asked, the view covers all of
// it. Tests use it to skip the time in which the filters and the gain settle.
std::span<const float> last_seconds(const std::vector<float>& x, double rate, double seconds) {
  const auto n = std::min(x.size(), static_cast<std::size_t>(rate * seconds));
  return std::span<const float>(x).last(n);
}

TEST(AudioChannel, DecimationAndAntiAliasFilterPerRate) {
  struct Case {
    double fs;
    std::uint64_t decim;
    std::size_t taps;
    double out_rate;
  };
  // The decimation agrees with fs / 6000 rounded to the nearest whole number: 250000 / 6000 =
  // 41.67 gives 42 and an output rate of 5952.38. The tap counts agree with fs / 300 made odd,
  // held between 31 (at 8000) and 1201 (at 1000000).
  for (const Case& c :
       {Case{48000, 8, 161, 6000}, Case{96000, 16, 321, 6000}, Case{192000, 32, 641, 6000},
        Case{250000, 42, 833, 5952.38}, Case{125000, 21, 417, 5952.38}, Case{44100, 7, 147, 6300},
        Case{8000, 1, 31, 8000}, Case{1000000, 167, 1201, 5988.02}}) {
    const AudioChannel ch = audio_channel_new(c.fs, 300.0f);
    EXPECT_EQ(ch.decim, c.decim) << c.fs;
    EXPECT_EQ(ch.taps.size(), c.taps) << c.fs;
    EXPECT_NEAR(ch.out_rate, c.out_rate, 0.01) << c.fs;
    EXPECT_EQ(ch.delay.size(), 2 * c.taps);
    // A sum of 1 means a signal at the receive frequency passes with its level unchanged.
    EXPECT_NEAR(std::accumulate(ch.taps.begin(), ch.taps.end(), 0.0), 1.0, 1e-5) << c.fs;
    // Exact mirror symmetry gives the filter the same delay at all frequencies.
    for (std::size_t i = 0; i < c.taps / 2; ++i) {
      ASSERT_EQ(ch.taps[i], ch.taps[c.taps - 1 - i]) << c.fs << " tap " << i;
    }
  }
}

TEST(AudioChannel, CwFilterLengthPerWidth) {
  struct Case {
    float bw;
    std::size_t taps;
  };
  // At an output rate of 6000 the length goes roughly with 1 / width: 300 Hz needs 207 taps, 500
  // Hz 127. The ends show the limits, 1201 taps for very narrow filters and 63 for very wide ones.
  for (const Case& c :
       {Case{20, 1201}, Case{300, 207}, Case{500, 127}, Case{700, 91}, Case{5000, 63}}) {
    const AudioChannel ch = audio_channel_new(96000, c.bw);
    EXPECT_EQ(ch.cw_taps.size(), c.taps) << c.bw;
    EXPECT_EQ(ch.cw_delay.size(), 2 * c.taps);
    EXPECT_EQ(ch.bandwidth, c.bw);
    EXPECT_NEAR(std::accumulate(ch.cw_taps.begin(), ch.cw_taps.end(), 0.0), 1.0, 1e-5) << c.bw;
  }
  // Below half a hertz nothing is designed: the pass-through stays.
  const AudioChannel narrow = audio_channel_new(96000, 0.4f);
  EXPECT_EQ(narrow.cw_taps, std::vector<float>{1.0f});
  EXPECT_EQ(narrow.bandwidth, 0.0f);
}

TEST(AudioChannel, WidthChangesOfHalfAHertzRestartOnlyTheCwFilter) {
  AudioChannel ch = audio_channel_new(96000, 300.0f);
  // One sample more than 600 periods of 16 leaves decim_count at 1, so the comparison below would
  // notice a reset to 0.
  const auto x = test::noise(9601, 0.1, 4);
  run(ch, x, 1000.0, 600.0f);
  // If the position were 0 already, the restart checked below would prove nothing.
  ASSERT_NE(ch.cw_pos, 0u);
  const AudioChannel before = ch;

  set_bandwidth(ch, 300.4f);
  EXPECT_EQ(ch.bandwidth, 300.0f);
  EXPECT_EQ(ch.cw_pos, before.cw_pos);
  EXPECT_EQ(ch.cw_delay, before.cw_delay);

  // The ignored request left the width at 300, so this is a change of exactly half a hertz, the
  // smallest that counts.
  set_bandwidth(ch, 300.5f);
  EXPECT_EQ(ch.bandwidth, 300.5f);
  EXPECT_EQ(ch.cw_pos, 0u);
  EXPECT_TRUE(std::all_of(ch.cw_delay.begin(), ch.cw_delay.end(),
                          [](IqSample v) { return v == IqSample{}; }));
  EXPECT_EQ(ch.delay, before.delay);
  EXPECT_EQ(ch.delay_pos, before.delay_pos);
  EXPECT_EQ(ch.nco_phase, before.nco_phase);
  EXPECT_EQ(ch.bfo_phase, before.bfo_phase);
  EXPECT_EQ(ch.decim_count, before.decim_count);
  EXPECT_EQ(ch.gain, before.gain);
  EXPECT_EQ(ch.peak, before.peak);
}

// The first empty call keeps the width and must leave the state as it was. The second asks for 500
// Hz, which must take effect without any samples, while the oscillator phase and the decimation
// count stay put.
TEST(AudioChannel, EmptyBlockOnlyRedesigns) {
  AudioChannel ch = audio_channel_new(96000, 300.0f);
  run(ch, test::noise(1000, 0.1, 1), 500.0, 600.0f);
  const AudioChannel before = ch;
  std::vector<float> out;
  audio_channel_step(ch, {}, 500.0, 300.0f, 600.0f, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(ch.nco_phase, before.nco_phase);
  EXPECT_EQ(ch.cw_delay, before.cw_delay);
  EXPECT_EQ(ch.delay, before.delay);
  audio_channel_step(ch, {}, 500.0, 500.0f, 600.0f, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(ch.cw_taps.size(), 127u);
  EXPECT_EQ(ch.nco_phase, before.nco_phase);
  EXPECT_EQ(ch.decim_count, before.decim_count);
}

TEST(AudioChannel, OneOutputPerDecimationPeriod) {
  AudioChannel ch = audio_channel_new(96000, 300.0f);  // decim 16
  const auto x = test::noise(2000, 0.1, 8);
  struct Step {
    std::size_t block;
    std::size_t outputs;  // in all, so far
    std::uint64_t left;   // decim_count after the block
  };
  std::vector<float> out;
  std::size_t at = 0;
  // The totals follow from the inputs so far: after 960 + 100 = 1060 samples there are 66 outputs
  // and 4 samples left over, and 12 more complete the 67th. The empty step changes nothing.
  for (const Step& s : {Step{960, 60, 0}, Step{100, 66, 4}, Step{7, 66, 11}, Step{5, 67, 0},
                        Step{0, 67, 0}, Step{33, 69, 1}}) {
    audio_channel_step(ch, std::span(x).subspan(at, s.block), 0.0, 300.0f, 600.0f, out);
    at += s.block;
    EXPECT_EQ(out.size(), s.outputs) << "after " << at;
    EXPECT_EQ(ch.decim_count, s.left) << "after " << at;
  }
}

// The whole chain by its definition, in 64-bit, over the full history: mixer, anti-alias
// filter on the newest samples at every decim-th input, CW filter, gain control, beat note.
std::vector<double> reference_audio(const AudioChannel& fresh, const std::vector<IqSample>& x,
                                    double offset, double pitch) {
  const double pi = std::numbers::pi;
  const auto taps = fresh.taps;
  const auto cw = fresh.cw_taps;
  std::vector<std::complex<double>> mixed;
  std::vector<std::complex<double>> y;
  std::vector<double> out;
  double phase = 0.0;
  double bfo = 0.0;
  // These must equal the state of a new channel, or the two gains would differ from the first
  // output on.
  double peak = 0.0001, average = 0.0001, gain = 1.0;
  // The peak decays with a time constant of 0.4 s and the average rises with one of 2 s, both
  // counted in output samples.
  const double r = std::exp(-1.0 / (0.4 * fresh.out_rate));
  const double a = 1.0 / (2.0 * fresh.out_rate);
  for (std::size_t n = 0; n < x.size(); ++n) {
    mixed.push_back(std::complex<double>(x[n]) * std::polar(1.0, phase));
    phase -= 2 * pi * offset / fresh.rate;
    // The first output comes at input decim - 1, once a full period is in.
    if ((n + 1) % fresh.decim != 0) continue;
    std::complex<double> acc;
    for (std::size_t i = 0; i < taps.size(); ++i) {
      // The last tap meets the newest sample. Negative positions lie before the start of the
      // stream and count as zero, like an empty delay line.
      const long at = static_cast<long>(n) - static_cast<long>(taps.size() - 1 - i);
      if (at >= 0) acc += static_cast<double>(taps[i]) * mixed[static_cast<std::size_t>(at)];
    }
    y.push_back(acc);
    std::complex<double> z;
    for (std::size_t i = 0; i < cw.size(); ++i) {
      const long at = static_cast<long>(y.size() - 1) - static_cast<long>(cw.size() - 1 - i);
      if (at >= 0) z += static_cast<double>(cw[i]) * y[static_cast<std::size_t>(at)];
    }
    const double v = std::abs(z);
    // The peak jumps up by 30 % of the difference per output and decays slowly. The average does
    // the reverse, falling quickly and rising slowly, so it follows the floor between marks.
    peak = peak < v ? peak + 0.3 * (v - peak) : peak * r;
    average = v < average ? average + 0.05 * (v - average) : average + a * (v - average);
    // The gain moves 2 % of the way per output towards 0.35 over the largest of the three. The
    // 1e-7 bounds it during silence.
    gain += 0.02 * (0.35 / std::max({peak, 6 * average, 1e-7}) - gain);
    out.push_back(std::clamp((z * std::polar(1.0, bfo)).real() * gain, -1.0, 1.0));
    bfo += 2 * pi * pitch / fresh.out_rate;
  }
  return out;
}

TEST(AudioChannel, FollowsTheChainByItsDefinition) {
  for (double fs : {48000.0, 8000.0, 44100.0}) {
    // The model takes its taps from this same channel, so the test judges the processing and not
    // the filter design. The copy made below starts from the untouched state.
    const AudioChannel fresh = audio_channel_new(fs, 300.0f);
    auto x = test::tone(fs, 1500.0, 0.3, static_cast<std::size_t>(fs * 0.3));
    test::add(x, test::noise(x.size(), 0.05, 21));
    AudioChannel ch = fresh;
    const auto got = run(ch, x, 1480.0, 620.0f);
    const auto want = reference_audio(fresh, x, 1480.0, 620.0);
    ASSERT_EQ(got.size(), want.size()) << fs;
    for (std::size_t j = 0; j < got.size(); ++j) {
      ASSERT_NEAR(got[j], want[j], 2e-4) << fs << " output " << j;
    }
  }
}

// Every case: a tone `delta` Hz from the receive frequency comes out `delta` Hz from the pitch.
TEST(AudioChannel, ToneBesideTheReceiveFrequencyKeepsItsDistanceFromThePitch) {
  struct Case {
    double fs;
    double offset;
    double delta;
    float pitch;
  };
  // The sign of delta must survive, also at negative offsets: with offset -20000, delta -60 and
  // pitch 700 the tone must be heard at 640 Hz, not 760.
  for (const Case& c : {Case{96000, 0, 0, 500}, Case{96000, 12000, 100, 600},
                        Case{96000, 12000, -100, 600}, Case{48000, -20000, -60, 700},
                        Case{192000, 45000, 100, 400}, Case{44100, 3000.5, 25, 650}}) {
    AudioChannel ch = audio_channel_new(c.fs, 300.0f);
    const auto x = test::tone(c.fs, c.offset + c.delta, 0.1, static_cast<std::size_t>(c.fs * 1.5));
    const auto out = run(ch, x, c.offset, c.pitch);
    const auto tail = last_seconds(out, ch.out_rate, 1.0);
    EXPECT_NEAR(test::zero_crossing_hz(tail, ch.out_rate), c.pitch + c.delta, 0.5)
        << c.fs << " " << c.offset << " " << c.delta;
  }
}

// The wanted tone and an equally strong one outside the filter go in together; at the output
// the second one must be at least 40 dB below the first. Its output frequency is where the
// decimation and the real beat-note mixing fold it.
TEST(AudioChannel, TonesOutsideTheFilterAreRejected) {
  const double fs = 96000;
  const double offset = 7000;
  const float pitch = 600;
  for (double d :
       {250.0, -250.0, 400.0, -700.0, 1000.0, 2800.0, -2500.0, 5000.0, -9000.0, 20000.0}) {
    AudioChannel ch = audio_channel_new(fs, 300.0f);
    const std::size_t n = static_cast<std::size_t>(fs * 2);
    auto x = test::tone(fs, offset, 0.05, n);
    test::add(x, test::tone(fs, offset + d, 0.05, n));
    const auto out = run(ch, x, offset, pitch);
    const auto tail = last_seconds(out, ch.out_rate, 1.0);
    const double out_rate = ch.out_rate;
    // For d = 5000 at an output rate of 6000, decimation folds the tone to -1000; the pitch of 600
    // moves it to -400, and a real signal shows that as 400 Hz. For d = 2800 the sum of 3400 lies
    // above half the rate and folds to 2600.
    double folded = std::remainder(d, out_rate) + pitch;
    folded = std::abs(folded);
    if (folded > out_rate / 2) folded = out_rate - folded;
    const double wanted = test::amplitude_at(tail, pitch, out_rate);
    const double other = test::amplitude_at(tail, folded, out_rate);
    EXPECT_GT(20.0 * std::log10(wanted / other), 40.0) << d << " Hz, heard at " << folded;
  }
}

TEST(AudioChannel, BlockSizesDoNotChangeTheOutput) {
  const double fs = 96000;
  auto x = test::tone(fs, 1234.5, 0.2, 48000);
  test::add(x, test::noise(48000, 0.05, 6));
  AudioChannel whole = audio_channel_new(fs, 300.0f);
  const auto want = run(whole, x, 1200.0, 650.0f, 300.0f, x.size());
  ASSERT_EQ(want.size(), 3000u);
  // The sizes lie on and beside the decimation of 16 and beside 256, and 7777 leaves a short last
  // block. Equality is exact, so even a rounding difference at a block edge fails.
  for (std::size_t block : {1u, 15u, 16u, 17u, 255u, 256u, 257u, 960u, 7777u}) {
    AudioChannel ch = audio_channel_new(fs, 300.0f);
    EXPECT_EQ(run(ch, x, 1200.0, 650.0f, 300.0f, block), want) << block;
  }
}

TEST(AudioChannel, SteadyCarrierSettlesNearTheTargetThenSinksAsTheFloorRises) {
  const double fs = 48000;
  AudioChannel ch = audio_channel_new(fs, 300.0f);
  const auto x = test::tone(fs, -3000, 0.01, static_cast<std::size_t>(fs * 16));
  const auto out = run(ch, x, -3000, 500.0f);
  const double r = ch.out_rate;
  // The window from 0.2 to 0.4 s lies after the rise but before the slow average matters much: six
  // times the average overtakes the peak at roughly 0.37 s.
  const auto early =
      std::span(out).subspan(static_cast<std::size_t>(0.2 * r), static_cast<std::size_t>(0.2 * r));
  EXPECT_NEAR(test::rms(early) * std::sqrt(2.0), 0.35, 0.04);
  EXPECT_NEAR(test::zero_crossing_hz(early, r), 500.0, 0.5);
  const auto late = last_seconds(out, r, 0.5);
  // After many time constants the average equals the carrier, so the gain aims at 0.35 over six
  // times its level.
  EXPECT_NEAR(test::rms(late) * std::sqrt(2.0), 0.35 / 6, 0.006);
}

TEST(AudioChannel, KeyedCarrierStaysNearTheTarget) {
  const double fs = 48000;
  AudioChannel ch = audio_channel_new(fs, 300.0f);
  auto x = test::tone(fs, 2000, 0.01, static_cast<std::size_t>(fs * 10));
  // 100-ms marks and spaces, with a faint floor under the spaces.
  const auto floor = test::noise(x.size(), 1e-5, 12);
  const std::size_t period = static_cast<std::size_t>(fs * 0.1);
  // Odd periods become spaces. In them the average falls back to the floor, and a mark of 600
  // outputs lifts it by only about 600 / 12000 = 5 % of the carrier. Six times that is 0.3 of the
  // peak, so the peak keeps setting the gain.
  for (std::size_t i = 0; i < x.size(); ++i) {
    if ((i / period) % 2 == 1) x[i] = floor[i];
  }
  const auto out = run(ch, x, 2000, 700.0f);
  // The mark from 8.8 s to 8.9 s, once through the filters' delay and rise (about 35 ms).
  const double r = ch.out_rate;
  const auto mark = std::span(out).subspan(static_cast<std::size_t>(8.85 * r),
                                           static_cast<std::size_t>(0.05 * r));
  EXPECT_NEAR(test::rms(mark) * std::sqrt(2.0), 0.35, 0.05);
}

TEST(AudioChannel, OutputStaysWithinFullScale) {
  const double fs = 96000;
  AudioChannel ch = audio_channel_new(fs, 700.0f);
  auto x = test::noise(static_cast<std::size_t>(fs * 2), 0.3, 13);
  // Strong clicks and a carrier that starts suddenly at a thousand times full scale.
  for (std::size_t i = 0; i < x.size(); i += 4801) x[i] = IqSample(50.0f, -50.0f);
  const auto loud = test::tone(fs, 300, 1000.0, x.size() / 2);
  for (std::size_t i = 0; i < loud.size(); ++i) x[x.size() / 2 + i] += loud[i];
  const auto out = run(ch, x, 300.0, 500.0f, 700.0f);
  ASSERT_FALSE(out.empty());
  for (float v : out) ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << v;
}

TEST(AudioChannel, NonFiniteSamplesDoNotWedgeTheGainControl) {
  const double fs = 48000;
  const float inf = std::numeric_limits<float>::infinity();
  const auto x = test::tone(fs, 100, 0.01, static_cast<std::size_t>(fs * 1.6));
  auto bad = x;
  // Both bad samples come just after 1 s, when the gain has settled. The filters hold them for
  // some tens of milliseconds, well clear of the last 0.3 s compared below.
  bad[48100] = IqSample(std::nanf(""), 0.0f);
  bad[50000] = IqSample(inf, -inf);
  AudioChannel clean = audio_channel_new(fs, 300.0f);
  AudioChannel hit = audio_channel_new(fs, 300.0f);
  const auto want = run(clean, x, 100, 600.0f);
  const auto got = run(hit, bad, 100, 600.0f);
  for (float v : got) ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << v;  // NaN fails this too
  // Once the bad samples have left both filters the tone is heard as without them.
  EXPECT_NEAR(hit.gain, clean.gain, 0.05 * clean.gain);
  const double r = hit.out_rate;
  EXPECT_NEAR(test::rms(last_seconds(got, r, 0.3)), test::rms(last_seconds(want, r, 0.3)),
              0.05 * test::rms(last_seconds(want, r, 0.3)));
}

}  // namespace
}  // namespace koral
