#include "engine/decoder_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/level_order.hpp"
#include "engine/pipeline.hpp"
#include "engine/pipeline_signals.hpp"

namespace koral {
namespace {

// At 96 kHz: 2048 detection bins of 46.875 Hz, the centre at bin 1024, an edge margin of 102.
constexpr double FS = 96000;
// A bin's frequency is CENTRE + (bin - 1024) * 46.875 Hz; bin 811 is 213 bins below the centre, at
// about 7020.016 kHz.
constexpr double CENTRE = 7030000.0;
constexpr float FLOOR = -100.0f;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Names a parameterised case after its `name` field. GoogleTest accepts just letters, digits and
// underscores there and needs unique names within a suite.
constexpr auto case_name = [](const auto& test_info) { return std::string(test_info.param.name); };

// A band whose smoothed levels and peak-hold lie flat at FLOOR, at the first detection.
Pipeline flat_band() {
  Pipeline p = pipeline_new(FS, CENTRE, 300.0f);
  std::fill(p.smooth.begin(), p.smooth.end(), FLOOR);
  std::fill(p.hold.begin(), p.hold.end(), FLOOR);
  // A multiple of 20, so lines fed in afterwards reach their next detection 20 lines later.
  p.line_count = 20;
  return p;
}

// Reads the held level for the new decoder's starting peak, so set `hold` before calling this. The
// id comes from the pipeline's own counter, which keeps it distinct from those that detection
// hands out.
void add_decoder(Pipeline& p, std::uint64_t bin) {
  p.decoders.push_back(decoder_new(p.hold[bin], bin, p.next_id++, p.line_count));
}

// `from` skips the decoders that were already running, because detection appends new ones behind
// them.
std::vector<std::uint64_t> bins_of(const std::vector<Decoder>& decoders, std::size_t from = 0) {
  std::vector<std::uint64_t> out;
  for (std::size_t i = from; i < decoders.size(); ++i) out.push_back(decoders[i].bin);
  return out;
}

struct Peak {
  std::uint64_t bin;
  float over_floor_db;
};

// `started` lists the bins of the new decoders in pool order, which is from the lowest bin up, and
// leaves out those in `running`.
struct DetectCase {
  const char* name;
  std::vector<Peak> peaks;
  std::vector<std::uint64_t> running;  // decoders already in the pool
  std::uint64_t max_decoders;
  std::vector<std::uint64_t> started;
};

class NewDecoders : public testing::TestWithParam<DetectCase> {};

TEST_P(NewDecoders, StartOnClearPeaksKeepingSpacingEdgesAndTheCentreFree) {
  const DetectCase& c = GetParam();
  Pipeline p = flat_band();
  // Raising `hold` alone leaves the segment's floor where it was, so the number in the case is the
  // height that detection sees.
  for (const Peak& peak : c.peaks) p.hold[peak.bin] = FLOOR + peak.over_floor_db;
  for (std::uint64_t bin : c.running) add_decoder(p, bin);
  EngineParams params = test::default_params();
  params.max_decoders = c.max_decoders;
  detect_signals(p, params);
  EXPECT_EQ(bins_of(p.decoders, c.running.size()), c.started);
  for (std::size_t i = 0; i < p.decoders.size(); ++i) {
    // Ids count from 1 in pool order, across the running decoders and the new ones alike.
    EXPECT_EQ(p.decoders[i].id, i + 1);
    if (i < c.running.size()) continue;
    const Decoder& d = p.decoders[i];
    EXPECT_EQ(d.created_line, 20u);
    // The clocks of a new decoder start at the current line, not at 0. Otherwise one created late
    // in a session would look long silent and be dropped at once.
    EXPECT_EQ(d.last_char_line, 20u);
    EXPECT_EQ(d.morse.tick, 20u);
    EXPECT_EQ(d.morse.last_mark_tick, 20u);
    EXPECT_EQ(d.morse.peak, p.hold[d.bin]);
    // The noise estimate starts 15 dB under the peak, so a decoder has a range to work with before
    // it has measured any noise.
    EXPECT_EQ(d.morse.noise, p.hold[d.bin] - 15.0f);
  }
  EXPECT_EQ(p.next_id, p.decoders.size() + 1);
}

// The peaks lie at least 100 bins apart, off the centre and inside the edges, so in the cases that
// use them the limit and the running decoders decide what starts.
const std::vector<Peak> TEN_PEAKS = {{200, 20}, {300, 20}, {400, 20}, {500, 20},  {600, 20},
                                     {700, 20}, {800, 20}, {900, 20}, {1100, 20}, {1200, 20}};

// A peak starts a decoder from 13 dB over its floor upwards. Of two equal neighbours the lower bin
// wins, but two equal peaks two bins apart rule each other out. Bins 1023 to 1025 are barred, as
// are those below 102 and above 1945. A limit of 0 counts as 1, and places are filled from the
// lowest bin: with a limit of 5 and two decoders running, three new ones start.
INSTANTIATE_TEST_SUITE_P(
    Rules, NewDecoders,
    testing::Values(
        DetectCase{"OnePeak", {{500, 20}}, {}, 120, {500}},
        DetectCase{"AtTheThreshold", {{500, 13}}, {}, 120, {500}},
        DetectCase{"BelowTheThreshold", {{500, 12.9f}}, {}, 120, {}},
        DetectCase{"NotANumber", {{500, NaN}}, {}, 120, {}},
        DetectCase{"TwoBinsFromARunningDecoder", {{500, 20}, {502, 25}}, {500}, 120, {}},
        DetectCase{"ThreeBinsFromARunningDecoder", {{500, 20}, {503, 25}}, {500}, 120, {503}},
        DetectCase{"TwoEqualNeighboursGiveTheLowerOne", {{500, 20}, {501, 20}}, {}, 120, {500}},
        DetectCase{"NoLocalMaximumOverFiveBins", {{500, 20}, {502, 20}}, {}, 120, {}},
        DetectCase{"CentreBin", {{1024, 20}}, {}, 120, {}},
        DetectCase{"BelowTheCentre", {{1023, 20}}, {}, 120, {}},
        DetectCase{"AboveTheCentre", {{1025, 20}}, {}, 120, {}},
        DetectCase{"TwoBelowTheCentre", {{1022, 20}}, {}, 120, {1022}},
        DetectCase{"TwoAboveTheCentre", {{1026, 20}}, {}, 120, {1026}},
        DetectCase{"InsideTheLowEdge", {{101, 20}}, {}, 120, {}},
        DetectCase{"AtTheLowEdge", {{102, 20}}, {}, 120, {102}},
        DetectCase{"AtTheHighEdge", {{1945, 20}}, {}, 120, {1945}},
        DetectCase{"InsideTheHighEdge", {{1946, 20}}, {}, 120, {}},
        DetectCase{"NoLimitMeansOne", TEN_PEAKS, {}, 0, {200}},
        DetectCase{"LimitOfFiveTakesTheLowestPeaks", TEN_PEAKS, {}, 5, {200, 300, 400, 500, 600}},
        DetectCase{
            "RunningDecodersCountAgainstTheLimit", TEN_PEAKS, {1200, 1100}, 5, {200, 300, 400}},
        DetectCase{"AFullPoolStartsNone", TEN_PEAKS, {200, 300}, 2, {}}),
    case_name);

TEST(NewDecoders, EachSegmentHasItsOwnFloor) {
  Pipeline p = flat_band();
  // Segment 12 (bins 768-831) lies 10 dB higher than the rest.
  std::fill(p.smooth.begin() + 768, p.smooth.begin() + 832, FLOOR + 10.0f);
  p.hold[800] = FLOOR + 20.0f;  // only 10 dB over its segment
  p.hold[900] = FLOOR + 20.0f;
  // Segments are 64 bins wide. Bin 800 stands 10 dB over its own raised floor, short of 13, while
  // bin 900 lies in segment 14 and clears its floor by 20 dB.
  detect_signals(p, test::default_params());
  EXPECT_EQ(bins_of(p.decoders), std::vector<std::uint64_t>{900});
}

// Bins 448 to 511 form one segment, and 16 of its 64 levels are NaN. Since those rank above the
// numbers and the lone minus infinity takes the lowest rank, the quarter point is still FLOOR and
// a peak of 14 dB passes.
TEST(NewDecoders, NaNLevelsInASegmentLeaveItsFloorToTheNumbers) {
  Pipeline p = flat_band();
  for (std::size_t j = 448; j < 464; ++j) p.smooth[j] = NaN;
  p.smooth[470] = -std::numeric_limits<float>::infinity();
  p.hold[500] = FLOOR + 14.0f;
  detect_signals(p, test::default_params());
  EXPECT_EQ(bins_of(p.decoders), std::vector<std::uint64_t>{500});
}

// The floors are selected from the levels above a level that a count has split off; that must
// be the plain selection, with NaN above every number, for every level (each value, the
// infinities, one between values, NaN) and every k from the count at or below it on.
TEST(SegmentFloor, TheSelectionAboveALevelIsThePlainSelection) {
  constexpr float INF = std::numeric_limits<float>::infinity();
  std::vector<float> many(64);
  std::mt19937 gen(3);
  for (float& v : many) v = static_cast<float>(gen() % 9) - 100.0f;  // ties all over
  const std::vector<std::vector<float>> sets = {
      {5, NaN, 1, 4, NaN, 2, 3, 0},
      {2, 2, 2, 1, 3, 3, -INF, INF, 2},
      {NaN, NaN, NaN, 1, 0.0f, -0.0f},
      many,
  };
  for (const std::vector<float>& values : sets) {
    std::vector<float> levels = values;
    levels.insert(levels.end(), {-INF, INF, NaN, -96.5f, 2.5f});
    for (const float level : levels) {
      const auto below = static_cast<std::size_t>(
          std::count_if(values.begin(), values.end(), [&](float v) { return v <= level; }));
      for (std::size_t k = below; k < values.size(); ++k) {
        std::vector<float> copy = values;
        const float expected = nth_smallest(copy, k);
        std::vector<float> work(values.size());
        const float got = nth_smallest_above(values, level, below, k, work);
        if (std::isnan(expected)) {
          EXPECT_TRUE(std::isnan(got)) << "level " << level << ", k " << k;
        } else {
          EXPECT_EQ(got, expected) << "level " << level << ", k " << k;
        }
      }
    }
  }
}

struct BandPlanCase {
  const char* name;
  bool cw_only;
  std::uint64_t band_plan;
  std::vector<std::uint64_t> started;
};

class CwOnly : public testing::TestWithParam<BandPlanCase> {};

TEST_P(CwOnly, StartsDecodersOnlyInsideCwSegments) {
  const BandPlanCase& c = GetParam();
  Pipeline p = flat_band();
  // 7020.016 kHz (CW), 7039.984 kHz (narrow digital), 7060 kHz (all modes), 6990.016 kHz
  // (below the band) on a band centred on 7030 kHz.
  for (std::uint64_t bin : {171, 811, 1237, 1664}) p.hold[bin] = FLOOR + 20.0f;
  EngineParams params = test::default_params();
  params.cw_only = c.cw_only;
  params.band_plan = c.band_plan;
  // The limit on decoders does not interfere here: in the Off case all four peaks start, even the
  // one outside the band.
  detect_signals(p, params);
  EXPECT_EQ(bins_of(p.decoders), c.started);
}

// Bin 1237, at 7039.984 kHz, falls in the digital segment under Region 1 (7035 to 7045 kHz) and
// Region 3 (7025 to 7040 kHz), so both plans leave bin 811 alone.
INSTANTIATE_TEST_SUITE_P(Region1, CwOnly,
                         testing::Values(BandPlanCase{"Off", false, 0, {171, 811, 1237, 1664}},
                                         BandPlanCase{"Region1", true, 0, {811}},
                                         // Region 3's CW segment of 40 m ends at 7025 kHz.
                                         BandPlanCase{"Region3", true, 2, {811}},
                                         BandPlanCase{"UnknownPlanIsRegion1", true, 7, {811}}),
                         case_name);

// The decoder under test sits at bin 700; `lines_since_mark` says how long ago it last heard a
// mark.
struct DriftCase {
  const char* name;
  float below, at, above;  // peak-hold of bins 699, 700 and 701, dB over the floor
  std::uint64_t lines_since_mark;
  std::uint64_t bin;  // where the decoder at 700 ends up
};

class Drift : public testing::TestWithParam<DriftCase> {};

TEST_P(Drift, MovesAKeyedDecoderOneBinTowardsAClearlyStrongerNeighbour) {
  const DriftCase& c = GetParam();
  Pipeline p = flat_band();
  // Large enough that subtracting lines_since_mark cannot wrap the unsigned count below zero.
  p.line_count = 1000;
  p.hold[699] = FLOOR + c.below;
  p.hold[700] = FLOOR + c.at;
  p.hold[701] = FLOOR + c.above;
  p.hold[702] = FLOOR + 60.0f;  // never more than one bin per detection
  // Comes after the levels are set, because the decoder takes its starting peak from `hold`.
  add_decoder(p, 700);
  p.decoders[0].morse.last_mark_tick = p.line_count - c.lines_since_mark;
  EngineParams params = test::default_params();
  // One decoder fills the pool, so the strong peak at 702 cannot start a second one and the result
  // shows drift alone.
  params.max_decoders = 1;
  detect_signals(p, params);
  EXPECT_EQ(bins_of(p.decoders), std::vector<std::uint64_t>{c.bin});
}

// A neighbour must be more than 3 dB stronger and also reach the 13 dB threshold. The lower
// neighbour is tried first and the upper one must then beat the winner: with 25, 20 and 27 dB the
// lower bin is chosen and 27 does not exceed 25 + 3, so the decoder ends at 699; 28.1 does. The
// last mark must be less than 20 lines old, which is one detection interval.
INSTANTIATE_TEST_SUITE_P(
    Rules, Drift,
    testing::Values(DriftCase{"Steady", 0, 20, 0, 0, 700},
                    DriftCase{"UpperBeatsByMoreThan3dB", 0, 20, 23.1f, 0, 701},
                    DriftCase{"UpperBeatsBy3dBOnly", 0, 20, 23, 0, 700},
                    DriftCase{"Lower", 23.1f, 20, 0, 0, 699},
                    DriftCase{"UpperMustBeatTheChosenLower", 25, 20, 27, 0, 699},
                    DriftCase{"UpperBeatsTheChosenLower", 25, 20, 28.1f, 0, 701},
                    DriftCase{"NeighbourBelowTheThreshold", 0, 5, 12.9f, 0, 700},
                    DriftCase{"KeyedJustWithinTheWindow", 0, 20, 30, 19, 701},
                    DriftCase{"NotKeyedWithinTheWindow", 0, 20, 30, 20, 700}),
    case_name);

// The limits are strict: a mark 17999 lines old keeps a decoder and one 18000 lines old does not.
// For characters the limit is 9000 lines, half of RETAIN_LINES. A decoder that has decoded nothing
// is measured from its creation, since last_char_line starts there.
TEST(Retention, KeepsInOrderTheDecodersThatKeyedWithin90sAndDecodedWithin45s) {
  constexpr std::uint64_t NOW = 100000;
  struct Case {
    const char* name;
    std::uint64_t created, last_mark, last_char;
    bool kept;
  };
  const Case cases[] = {
      {"KeyingAndDecoding", 0, NOW, NOW, true},
      {"NoCharacterFor45s", 0, NOW, NOW - 9000, false},
      {"CharacterJustWithin45s", 0, NOW, NOW - 8999, true},
      {"NoCharacterSinceCreation45sAgo", NOW - 9000, NOW, NOW - 9000, false},
      {"NoCharacterSinceCreationJustWithin45s", NOW - 8999, NOW, NOW - 8999, true},
      {"NoMarkFor90s", 0, NOW - 18000, NOW, false},
      {"MarkJustWithin90s", 0, NOW - 17999, NOW, true},
      {"NewAndSilent", NOW - 100, NOW - 100, NOW - 100, true},
  };
  std::vector<Decoder> pool;
  std::vector<std::uint64_t> expected;
  for (const Case& c : cases) {
    Decoder d = decoder_new(-80.0f, 500, pool.size() + 1, c.created);
    d.morse.last_mark_tick = c.last_mark;
    d.last_char_line = c.last_char;
    pool.push_back(std::move(d));
    // Each decoder's id is its place in the pool counted from 1, which is the pool's size just
    // after it was added.
    if (c.kept) expected.push_back(pool.size());
  }
  retain_decoders(pool, NOW, RETAIN_LINES);
  std::vector<std::uint64_t> kept;
  for (const Decoder& d : pool) kept.push_back(d.id);
  EXPECT_EQ(kept, expected);
}

// Ages must be differences from `now`, not absolute line numbers. The loop covers 100000 lines, or
// 500 s, in detection steps of 20, with a mark 5 lines ago and a character every 1000 lines, well
// inside both limits.
TEST(Retention, ADecoderCreatedLongAfterTheStartLivesAsLongAsItKeysAndDecodes) {
  std::vector<Decoder> pool;
  pool.push_back(decoder_new(-80.0f, 500, 1, 5'000'000));
  for (std::uint64_t now = 5'000'000; now < 5'100'000; now += 20) {
    pool[0].morse.last_mark_tick = now - 5;
    if (now % 1000 == 0) pool[0].last_char_line = now;
    retain_decoders(pool, now, RETAIN_LINES);
    ASSERT_EQ(pool.size(), 1u) << now;
  }
}

// Raw detection lines: FLOOR everywhere, `level` at the carrier's bin.
std::vector<float> line_with(std::uint64_t bin, float level) {
  std::vector<float> line(2048, FLOOR);
  line[bin] = level;
  return line;
}

// Starts from a new pipeline instead of flat_band, so the line count begins at 0 and the levels
// have to rise from their starting value. Nineteen lines must give no decoder and the twentieth
// one.
TEST(DetectionLines, TheFirstDetectionComesOnLine20) {
  Pipeline p = pipeline_new(FS, CENTRE, 300.0f);
  const EngineParams params = test::default_params();
  const std::vector<float> line = line_with(700, FLOOR + 20.0f);
  for (int i = 1; i < 20; ++i) process_detection_line(p, line, params);
  EXPECT_TRUE(p.decoders.empty());
  process_detection_line(p, line, params);
  EXPECT_EQ(p.line_count, 20u);
  EXPECT_EQ(bins_of(p.decoders), std::vector<std::uint64_t>{700});
  // Smoothed 15 % a line from -150 dB, the floor has come 96 % of the way.
  EXPECT_NEAR(p.smooth[0], FLOOR - 50.0f * std::pow(0.85f, 20.0f), 1e-3);
  // While the smoothed level rises the held level goes up with it, so the two are equal here.
  EXPECT_EQ(p.hold[0], p.smooth[0]);
}

// Over 200 lines, one second, the held peak sinks by 0.05 dB a line from 30 to 20 dB. Bin 701
// starts at the smoothed level, which is the lowest the hold can sink to, and does not move.
TEST(DetectionLines, HoldFallsTenDecibelsPerSecondUnlessTheSmoothedLevelIsHigher) {
  Pipeline p = flat_band();
  p.hold[700] = FLOOR + 30.0f;
  const std::vector<float> line(2048, FLOOR);
  for (int i = 0; i < 200; ++i) process_detection_line(p, line, test::default_params());
  EXPECT_NEAR(p.hold[700], FLOOR + 20.0f, 1e-3);
  EXPECT_EQ(p.hold[701], FLOOR);
}

// After the band's noise falls at once, the peak-hold keeps the old noise's peaks for seconds
// while the floor follows within lines; those peaks must not pass for carriers.
TEST(DetectionLines, AfterTheNoiseFallsItsOldPeaksStartNoDecoder) {
  Pipeline p = pipeline_new(FS, CENTRE, 300.0f);
  const EngineParams params = test::default_params();
  // Noise with a bump of 8 dB on every fifth bin, then the same 20 dB lower, with a carrier
  // 20 dB over the new noise.
  std::vector<float> before(2048, FLOOR);
  // The bumps stay under the 13 dB threshold, so the old noise itself starts no decoder.
  for (std::size_t j = 0; j < before.size(); j += 5) before[j] = FLOOR + 8.0f;
  std::vector<float> after = before;
  for (float& v : after) v -= 20.0f;
  // 702 is not a multiple of 5, so the carrier has a bin without a bump. At FLOOR it is level with
  // the old noise and 20 dB over the new.
  after[702] = FLOOR;
  // 400 lines settle the levels and end on a detection line, so later detections fall on multiples
  // of 20 counted from the change.
  for (int i = 0; i < 400; ++i) process_detection_line(p, before, params);
  ASSERT_TRUE(p.decoders.empty());
  std::uint64_t started = 0;
  for (int i = 0; i < 600; ++i) {
    process_detection_line(p, after, params);
    // Checked on every line, because a false decoder could start and be gone again before the loop
    // ends.
    ASSERT_LE(p.decoders.size(), 1u) << "line " << p.line_count;
    if (!p.decoders.empty() && started == 0) started = p.line_count;
  }
  ASSERT_EQ(bins_of(p.decoders), std::vector<std::uint64_t>{702});
  // The carrier lies at the old floor: it starts once the held floor has fallen the threshold's
  // 13 dB below it, 10 dB a second like the holds.
  EXPECT_EQ(started, 400u + 260u);
}

// Lines of digital silence carry no level: the clocks go on, and nothing else moves.
TEST(DetectionLines, SilentLinesAdvanceTheClocksAndMoveNoLevel) {
  Pipeline p = flat_band();
  add_decoder(p, 700);
  add_decoder(p, 800);
  // Silent from the start: it goes 45 s after.
  p.decoders[1].morse.last_mark_tick = p.decoders[1].last_char_line = p.decoders[1].created_line =
      0;
  p.line_count = RETAIN_LINES / 2 - 30;
  // Brings this decoder's own clock level with the pipeline's, since setting line_count by hand
  // moved just the latter. The check of `tick` after the silent lines depends on it.
  p.decoders[0].morse.tick = p.line_count;
  p.decoders[0].last_char_line = p.line_count;
  p.hold[900] = FLOOR + 20.0f;  // a peak that the next detection would start a decoder on
  // Copies taken before the silent lines, compared exactly afterwards: even a small step of
  // smoothing or decay would show.
  const std::vector<float> smooth = p.smooth;
  const std::vector<float> hold = p.hold;
  const EngineParams params = test::default_params();
  for (int i = 0; i < 60; ++i) process_silent_line(p, params);
  EXPECT_EQ(p.line_count, RETAIN_LINES / 2 + 30);
  EXPECT_EQ(p.smooth, smooth);
  EXPECT_EQ(p.hold, hold);
  ASSERT_EQ(bins_of(p.decoders), std::vector<std::uint64_t>{700});  // retention went on
  EXPECT_EQ(p.decoders[0].morse.tick, p.line_count);
  EXPECT_EQ(p.decoders[0].morse.level, FLOOR);
  // The first line with levels again: the peak starts its decoder at the next detection.
  for (int i = 0; i < 10; ++i) process_detection_line(p, smooth, params);
  EXPECT_EQ(bins_of(p.decoders), (std::vector<std::uint64_t>{700, 900}));
}

TEST(DetectionLines, BlindEmptiesThePoolAndStopsDetectionUntilCleared) {
  Pipeline p = pipeline_new(FS, CENTRE, 300.0f);
  EngineParams params = test::default_params();
  const std::vector<float> line = line_with(700, FLOOR + 20.0f);
  for (int i = 0; i < 20; ++i) process_detection_line(p, line, params);
  ASSERT_EQ(p.decoders.size(), 1u);
  params.blind = true;
  // A single blind line, number 21, is enough to empty the pool; it does not wait for the next
  // detection line.
  process_detection_line(p, line, params);
  EXPECT_TRUE(p.decoders.empty());
  for (int i = 0; i < 40; ++i) process_detection_line(p, line, params);
  EXPECT_TRUE(p.decoders.empty());
  EXPECT_EQ(p.line_count, 61u);
  params.blind = false;
  for (int i = 0; i < 18; ++i) process_detection_line(p, line, params);
  EXPECT_TRUE(p.decoders.empty());
  process_detection_line(p, line, params);  // line 80
  ASSERT_EQ(bins_of(p.decoders), std::vector<std::uint64_t>{700});
  EXPECT_EQ(p.decoders[0].id, 2u);  // ids are never reused
}

// A carrier between two bins: its power shared between them by its distance to each.
std::vector<float> line_between(double position, float level) {
  std::vector<float> line(2048, FLOOR);
  const auto low = static_cast<std::size_t>(position);
  const double share = position - static_cast<double>(low);
  const double floor_power = std::pow(10.0, FLOOR / 10.0);
  const double power = std::pow(10.0, level / 10.0);
  line[low] = static_cast<float>(10.0 * std::log10(floor_power + power * (1.0 - share)));
  line[low + 1] = static_cast<float>(10.0 * std::log10(floor_power + power * share));
  return line;
}

TEST(DetectionLines, AKeyedCarrierIsFollowedOneBinAtATimeAndAQuietOneIsNot) {
  Pipeline p = pipeline_new(FS, CENTRE, 300.0f);
  const EngineParams params = test::default_params();
  // Keyed 30 lines on, 10 off, drifting up one bin every 2 s for 20 s.
  double carrier = 700.0;
  for (std::uint64_t n = 0; n < 4000; ++n) {
    carrier = 700.0 + static_cast<double>(n) / 400.0;
    // 30 lines of mark in every 40 put a recent mark before each detection, which the drift rule
    // demands. The gaps are flat lines at FLOOR.
    const bool key = n % 40 < 30;
    process_detection_line(p, key ? line_between(carrier, FLOOR + 30.0f) : line_with(0, FLOOR),
                           params);
    if (p.line_count < 20) continue;
    // The carrier also lifts the bin beside the decoder, but new decoders keep more than two bins
    // from a running one, so the pool stays at one.
    ASSERT_EQ(p.decoders.size(), 1u) << "line " << p.line_count;
    const double bin = static_cast<double>(p.decoders[0].bin);
    ASSERT_LE(std::abs(bin - std::round(carrier)), 1.0) << "line " << p.line_count;
  }
  // The carrier ends just short of bin 710, so this shows that the decoder really travelled and
  // did not merely stay within reach.
  EXPECT_GE(p.decoders[0].bin, 708u);
  // The carrier stops; a steady one comes up beside the decoder's last bin.
  const std::uint64_t stopped = p.decoders[0].bin;
  // 2000 lines on top of the first 4000 make 30 s, less than the 45 s after which a decoder
  // without characters is dropped, so retention cannot end the test early. With nothing at its own
  // bin the decoder hears no marks, and so it does not move to the stronger neighbour.
  for (int n = 0; n < 2000; ++n) {
    process_detection_line(p, line_with(stopped + 1, FLOOR + 30.0f), params);
  }
  ASSERT_EQ(p.decoders.size(), 1u);
  EXPECT_EQ(p.decoders[0].bin, stopped);
}

// Widens text to the number type that take_codes reads, in which WORD_GAP and IDLE_GAP are passed
// as codes beside the characters.
std::vector<std::uint32_t> codes_of(std::u32string_view text) {
  std::vector<std::uint32_t> out;
  for (char32_t c : text) out.push_back(static_cast<std::uint32_t>(c));
  return out;
}

// Each character enters the text with the decoder's peak minus its noise, here -70 - -95 = 25 dB.
// A word gap adds a space, hands the word to the call tracker and clears it. An idle gap adds a
// mark and a space at 0 dB and leaves the word open. Gaps do not move last_char_line, so they do
// not prolong a decoder's life.
TEST(DecodedCodes, GoIntoTheTextTheWordAndTheCallTracker) {
  Decoder d = decoder_new(-80.0f, 500, 1, 0);
  d.morse.peak = -70.0f;
  d.morse.noise = -95.0f;  // 25 dB
  const std::vector<std::string> watch;
  take_codes(d, codes_of(U"CQ"), 40, watch);
  EXPECT_EQ(d.word, "CQ");
  EXPECT_EQ(d.last_char_line, 40u);
  std::vector<std::uint32_t> codes = {WORD_GAP};
  take_codes(d, codes, 50, watch);
  EXPECT_EQ(d.word, "");
  EXPECT_EQ(d.last_char_line, 40u);
  EXPECT_EQ(d.calls.words, std::deque<std::string>{"CQ"});
  take_codes(d, codes_of(U"K"), 60, watch);
  codes = {IDLE_GAP};
  take_codes(d, codes, 70, watch);
  EXPECT_EQ(d.word, "K");  // an idle gap ends no word
  const std::vector<TextEntry> expected = {{U'C', 25}, {U'Q', 25},     {U' ', 25},
                                           {U'K', 25}, {IDLE_MARK, 0}, {U' ', 0}};
  ASSERT_EQ(d.text.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(d.text[i], expected[i]) << i;
}

// One code over the limit pushes out the oldest, the A at index 0, so the text begins with B. The
// last is 600 % 26 = 2 places after A, a C.
TEST(DecodedCodes, TheTextKeepsTheNewest600Entries) {
  Decoder d = decoder_new(-80.0f, 500, 1, 0);
  std::vector<std::uint32_t> codes;
  for (std::uint32_t i = 0; i < 601; ++i) codes.push_back(U'A' + i % 26);
  take_codes(d, codes, 1, {});
  ASSERT_EQ(d.text.size(), 600u);
  EXPECT_EQ(d.text[0].ch, U'B');
  EXPECT_EQ(d.text.back().ch, U'A' + 600 % 26);
  std::vector<TextEntry> copy = {{U'X', 1.0f}};
  // Appends behind what the vector already holds, from the oldest entry to the newest, so the X
  // stays first and the text follows from index 1.
  d.text.append_to(copy);
  ASSERT_EQ(copy.size(), 601u);
  for (std::size_t i = 0; i < 600; ++i) ASSERT_EQ(copy[i + 1], d.text[i]) << i;
}

// The limit counts characters, not bytes: the 64 that remain include nine two-byte ones and take
// 73 bytes. Cutting by bytes could split a character and leave invalid UTF-8.
TEST(DecodedCodes, AWordWithoutGapsKeepsItsNewest64Characters) {
  Decoder d = decoder_new(-80.0f, 500, 1, 0);
  std::vector<std::uint32_t> codes;
  std::string sent;
  for (std::uint32_t i = 0; i < 100; ++i) {
    const char32_t c = i % 7 == 0 ? U'\u00E9' : U'A' + i % 26;  // a two-byte character too
    codes.push_back(c);
    sent += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string("\xC3\xA9");
  }
  take_codes(d, codes, 1, {});
  // The newest 64 characters: 100 sent, 36 dropped, of which 6 were two bytes long.
  std::string newest = sent;
  for (int dropped = 0; dropped < 36; ++dropped) {
    // A set high bit marks the first byte of a longer character. Erasing two bytes is right here
    // because the one such character in this text is two bytes long.
    newest.erase(0, (static_cast<unsigned char>(newest[0]) & 0x80) ? 2 : 1);
  }
  EXPECT_EQ(d.word, newest);
  codes = {WORD_GAP};
  take_codes(d, codes, 2, {});
  // The tracker receives the shortened word whole, with no further cut.
  EXPECT_EQ(d.calls.words.back(), newest);
}

}  // namespace
}  // namespace koral
