// Decoding on recordings as an operator's band gives them: the noise level falling at once (an
// attenuator or a gain switched, an AGC, a noisy neighbour switching off), noise bursts over the
// whole band, dropouts to digital silence or to a converter's last bit, and weak signals whose
// word gaps take noise spikes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "engine/band_listening.hpp"
#include "support/text_alignment.hpp"

namespace koral {
namespace {

using test::BandRecording;
using test::Heard;
using test::KeyedStation;
using test::listen;

constexpr double CENTRE = test::BAND_CENTRE_HZ;
constexpr double HZ_PER_BIN = test::BAND_HZ_PER_BIN;

constexpr auto case_name = [](const auto& test_info) { return std::string(test_info.param.name); };

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += s + "; ";
  return out;
}

KeyedStation station(double offset_hz, double snr_db, const std::string& call,
                     double start_s = 0.5) {
  return {.offset_hz = offset_hz,
          .snr_db = snr_db,
          .text = "CQ " + call + " " + call + " K",
          .start_s = start_s};
}

// --- The band's noise falls at once ---

struct DropCase {
  const char* name;
  double db;
  bool noise_only;  // a noisy neighbour switching off; otherwise a gain or attenuator step
};

class NoiseDrop : public testing::TestWithParam<DropCase> {};

TEST_P(NoiseDrop, StartsNoDecoderOnTheOldNoiseAndStillFindsANewStation) {
  const DropCase& c = GetParam();
  constexpr double DROP_S = 8.0;
  BandRecording r{.sample_rate = 96000.0, .seconds = 30.0};
  r.stations = {station(-21000.0, 10.0, "QA1ABC"), station(6000.0, 12.0, "QB2DEF"),
                station(26000.0, 8.0, "QC3GHI"),
                // Comes on after the drop, as strong over the new noise as the others were.
                station(-9000.0, 10.0 - (c.noise_only ? c.db : 0.0), "QD4JKL", DROP_S + 1.0)};
  r.steps = {{.at_s = DROP_S, .db = -c.db, .noise_only = c.noise_only}};
  std::set<std::uint64_t> before;
  std::set<std::uint64_t> after;
  const Heard heard = listen(r, [&](const std::vector<DecoderSnapshot>& s, double t) {
    std::set<std::uint64_t>& ids = t < DROP_S ? before : after;
    if (t < DROP_S || t > 25.0) ids.clear();
    for (const DecoderSnapshot& d : s) ids.insert(d.id);
  });
  EXPECT_TRUE(heard.off_station.empty()) << joined(heard.off_station);
  ASSERT_EQ(before.size(), 3u);
  for (std::uint64_t id : before) EXPECT_TRUE(after.contains(id)) << "decoder " << id << " lost";
  EXPECT_EQ(heard.last.size(), 4u);
  EXPECT_TRUE(heard.calls.contains("QD4JKL"));
}

INSTANTIATE_TEST_SUITE_P(
    TenToThirtyDb, NoiseDrop,
    testing::Values(DropCase{"Gain10dB", 10.0, false}, DropCase{"Gain20dB", 20.0, false},
                    DropCase{"Gain30dB", 30.0, false}, DropCase{"NoiseOnly10dB", 10.0, true},
                    DropCase{"NoiseOnly20dB", 20.0, true}, DropCase{"NoiseOnly30dB", 30.0, true}),
    case_name);

// A carrier that comes on in steady noise gets its decoder at the first detection at which its
// hold stands 13 dB over its segment's floor: judging the hold against the held floor costs it
// no time.
class NewCarrier : public testing::TestWithParam<double> {};

TEST_P(NewCarrier, GetsItsDecoderAtTheFirstDetectionItsHoldClearsTheFloor) {
  constexpr double FS = 96000.0;
  constexpr std::size_t BIN = 1300;
  constexpr double OFFSET = (static_cast<double>(BIN) - 1024.0) * HZ_PER_BIN;
  BandRecording r{.sample_rate = FS, .seconds = 8.0};
  r.stations = {station(OFFSET, GetParam(), "QA1ABC", 3.0)};
  const std::vector<IqSample> x = test::make_recording(r);
  Pipeline p = pipeline_new(FS, CENTRE, 300.0f);
  Spectrum lines = spectrum_new(2048, 480, WindowKind::Hann);
  const EngineParams params = test::default_params();
  std::uint64_t clears = 0;
  spectrum_step(lines, x, [&](std::span<const float> line) {
    process_detection_line(p, line, params);
    if (clears != 0 || p.line_count % DETECT_PERIOD_LINES != 0) return;
    const auto segment = p.smooth.begin() + BIN / SEGMENT_BINS * SEGMENT_BINS;
    std::vector<float> values(segment, segment + SEGMENT_BINS);
    std::nth_element(values.begin(), values.begin() + SEGMENT_BINS / 4, values.end());
    for (std::size_t j = BIN - 1; j <= BIN + 1; ++j) {
      const float v = p.hold[j];
      if (v >= values[SEGMENT_BINS / 4] + PEAK_THRESHOLD_DB && v >= p.hold[j - 1] &&
          v >= p.hold[j + 1] && v > p.hold[j - 2] && v > p.hold[j + 2]) {
        clears = p.line_count;
      }
    }
  });
  ASSERT_GT(clears, 600u);  // not before the carrier came on
  ASSERT_EQ(p.decoders.size(), 1u);
  EXPECT_EQ(p.decoders[0].created_line, clears);
}

INSTANTIATE_TEST_SUITE_P(SignalToNoise, NewCarrier, testing::Values(0.0, 10.0, 30.0));

// --- Noise bursts over the whole band ---

// A burst of 10 to 200 ms lifts every bin's hold at once, and falls again before or after the
// next detection: wherever it falls, its holds must not pass for carriers, and a station that
// comes on 2 s later is found and listed.
class NoiseBurst : public testing::TestWithParam<std::tuple<double, double, double>> {};

TEST_P(NoiseBurst, StartsNoDecoderOnNoiseAndTheStationAfterItIsListed) {
  const auto [db, length_s, phase_s] = GetParam();
  constexpr double BURST_S = 2.0;  // on a detection
  BandRecording r{.sample_rate = 48000.0, .seconds = 20.0};
  r.bursts = {{.at_s = BURST_S + phase_s, .length_s = length_s, .db = db}};
  r.stations = {station(6000.0, 10.0, "QD4JKL", BURST_S + phase_s + length_s + 2.0)};
  const Heard heard = listen(r);
  EXPECT_TRUE(heard.off_station.empty()) << joined(heard.off_station);
  EXPECT_TRUE(heard.calls.contains("QD4JKL"));
}

std::string burst_name(const testing::TestParamInfo<NoiseBurst::ParamType>& info) {
  const auto [db, length_s, phase_s] = info.param;
  return std::to_string(static_cast<int>(db)) + "dB" +
         std::to_string(static_cast<int>(length_s * 1000.0)) + "msAt" +
         std::to_string(static_cast<int>(phase_s * 1000.0)) + "ms";
}

// dB over the noise, length and place after a detection.
INSTANTIATE_TEST_SUITE_P(LevelLengthPhase, NoiseBurst,
                         testing::Combine(testing::Values(15.0, 22.0, 30.0),
                                          testing::Values(0.01, 0.02, 0.05, 0.2),
                                          testing::Values(0.0, 0.025, 0.05, 0.075)),
                         burst_name);

// --- Dropouts ---

// A sound card or receiver dropping out delivers exact zeros, or, after a converter whose input
// fell silent, its last bit of dither (1 LSB of 16 bits).
constexpr double LSB_16 = 1.0 / 32768.0;

struct DropoutCase {
  const char* name;
  double at_s;
  double length_s;
  double lsb;
};

class Dropout : public testing::TestWithParam<DropoutCase> {};

TEST_P(Dropout, LeavesEveryStationDecodedAndStartsNoDecoderOnNoise) {
  const DropoutCase& c = GetParam();
  BandRecording r{.sample_rate = 96000.0, .seconds = 45.0};
  const char* calls[] = {"QA1AB", "QB2CD", "QC3EF", "QD4GH", "QE5IJ", "QF6KL", "QG7MN", "QH8OP"};
  for (int k = 0; k < 8; ++k) {
    r.stations.push_back(
        station(-30000.0 + 7500.0 * k + (k >= 4 ? 2000.0 : 0.0), 4.0 + 10.0 * k / 7.0, calls[k]));
  }
  if (c.length_s > 0.0) r.dropouts = {{.at_s = c.at_s, .length_s = c.length_s, .lsb = c.lsb}};
  // What every decoder decodes from 2 s after the dropout on: the station's own words, read
  // right, the first and the last (cut in two there) aside.
  const double again_s = std::max(c.at_s + c.length_s, 20.0) + 2.0;
  std::map<std::uint64_t, std::size_t> before;
  const Heard heard = listen(r, [&](const std::vector<DecoderSnapshot>& s, double t) {
    if (t >= again_s) return;
    for (const DecoderSnapshot& d : s) before[d.id] = d.text.size();
  });
  EXPECT_TRUE(heard.off_station.empty()) << joined(heard.off_station);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(calls[k]);
    EXPECT_TRUE(heard.calls.contains(calls[k]));
    std::string after;
    for (const DecoderSnapshot& d : heard.last) {
      if (std::abs(d.freq_hz - (CENTRE + r.stations[k].offset_hz)) > 1.5 * HZ_PER_BIN) continue;
      after += heard.texts.at(d.id).substr(before.contains(d.id) ? before[d.id] : 0) + " ";
    }
    const std::vector<std::string> words = test::split_words(after);
    ASSERT_GE(words.size(), 6u) << after;
    for (std::size_t i = 1; i + 1 < words.size(); ++i) {
      EXPECT_TRUE(words[i] == "CQ" || words[i] == calls[k] || words[i] == "K") << after;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, Dropout,
                         testing::Values(DropoutCase{"None", 0.0, 0.0, 0.0},
                                         DropoutCase{"Of30msAfterOneSecond", 1.0, 0.03, 0.0},
                                         DropoutCase{"Of300msAfterOneSecond", 1.0, 0.3, 0.0},
                                         DropoutCase{"Of300msWhileDecoding", 20.0, 0.3, 0.0},
                                         DropoutCase{"OfTheLastBitFor30ms", 20.0, 0.03, LSB_16},
                                         DropoutCase{"OfTheLastBitFor300ms", 20.0, 0.3, LSB_16},
                                         DropoutCase{"OfTheLastBitFor1s", 20.0, 1.0, LSB_16}),
                         case_name);

// --- Weak signals: noise spikes in the gaps ---

// At 0 dB in 2500 Hz, noise lines clear the key's threshold in the gaps now and then.
TEST(WeakSignal, KeepsItsWordsApartAndItsCallListed) {
  constexpr int RUNS = 8;
  test::WordGaps gaps;
  for (int run = 0; run < RUNS; ++run) {
    SCOPED_TRACE(run);
    BandRecording r{
        .sample_rate = 48000.0, .seconds = 60.0, .seed = 100u + static_cast<unsigned>(run)};
    r.stations = {{.offset_hz = 4000.0, .snr_db = 0.0, .text = "CQ TEST QK4BLW QK4BLW"}};
    const Heard heard = listen(r);
    EXPECT_TRUE(heard.calls.contains("QK4BLW"));
    ASSERT_EQ(heard.texts.size(), 1u);
    const test::WordGaps run_gaps =
        test::word_gaps(test::sent_text(r, 0), heard.texts.begin()->second);
    gaps.sent += run_gaps.sent;
    gaps.lost += run_gaps.lost;
  }
  // 150 word gaps or so; a noise line that passes for a dit may still split one.
  EXPECT_GE(gaps.sent, 120u);
  EXPECT_LE(gaps.lost * 50, gaps.sent) << gaps.lost << " of " << gaps.sent << " word gaps lost";
}

}  // namespace
}  // namespace koral
