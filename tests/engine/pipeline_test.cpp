/*
 * Drives a Pipeline with synthetic IQ samples and checks its geometry, waterfall rows, noise
 * floor, receive level, decoders and treatment of bad input. Where exact levels matter, the same
 * blocks also go through a separate Spectrum of matching size, hop and window, and the expected
 * values are recomputed from its lines. Both objects carry history from one call to the next, so
 * blocks have to be fed to them in sample order. Tests of the whole chain call process_block,
 * which can overwrite the block it gets; the waterfall and noise-floor tests call waterfall_step
 * directly.
 */
#include "engine/pipeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <span>
#include <vector>

#include "engine/level_order.hpp"
#include "engine/pipeline_signals.hpp"

namespace koral {
namespace {

// Frequencies handed to the pipeline are absolute, so tests add an offset to this value. The
// default receive frequency of 7024180 Hz lies 5820 Hz below it, inside the band at 48 and 96 kHz.
constexpr double CENTRE = 7030000.0;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

using Lines = std::vector<std::vector<float>>;

// Names parameterised cases after their `name` field.
constexpr auto case_name = [](const auto& test_info) { return std::string(test_info.param.name); };

// The lines a fresh spectrum of the pipeline's kind makes of the same samples.
Lines reference_lines(Spectrum& s, std::span<const IqSample> samples) {
  // The spectrum keeps its window between calls, so one call yields the lines that end in these
  // samples, possibly none. Each line is copied into a vector of its own.
  Lines out;
  spectrum_step(s, samples,
                [&](std::span<const float> l) { out.emplace_back(l.begin(), l.end()); });
  return out;
}

// Returns a copy, so process_block may write to the block while the source signal stays intact for
// comparison. The caller must keep from + n within x.
std::vector<IqSample> slice(const std::vector<IqSample>& x, std::size_t from, std::size_t n) {
  return {x.begin() + static_cast<std::ptrdiff_t>(from),
          x.begin() + static_cast<std::ptrdiff_t>(from + n)};
}

struct Geometry {
  double fs;
  std::size_t n;
  std::size_t waterfall_hop;
  std::size_t detect_hop;
};

class PipelineGeometry : public testing::TestWithParam<Geometry> {};

TEST_P(PipelineGeometry, SizesHopsAndStartingState) {
  const Geometry g = GetParam();
  // The detection transform has half the waterfall's size, so its bins are twice as wide.
  const Pipeline p = pipeline_new(g.fs, CENTRE, 300.0f);
  EXPECT_EQ(p.waterfall.size, g.n);
  EXPECT_EQ(p.detect.size, g.n / 2);
  EXPECT_EQ(p.bins, g.n / 2);
  EXPECT_EQ(p.waterfall.hop, g.waterfall_hop);
  EXPECT_EQ(p.detect.hop, g.detect_hop);
  // Levels start at -150 dB, which waterfall_pixel codes as 0, whereas the noise floor starts
  // higher, at -120 dB.
  EXPECT_EQ(p.prev, std::vector<float>(g.n, -150.0f));
  EXPECT_EQ(p.display, std::vector<float>(g.n, -150.0f));
  EXPECT_EQ(p.hold, std::vector<float>(g.n / 2, -150.0f));
  EXPECT_EQ(p.smooth, std::vector<float>(g.n / 2, -150.0f));
  EXPECT_EQ(p.noise_floor_db, -120.0f);
  EXPECT_EQ(p.rx_level_db, -150.0f);
  EXPECT_EQ(p.next_id, 1u);
  EXPECT_EQ(p.line_count, 0u);
  EXPECT_TRUE(p.decoders.empty());
  // The hold is a twelve-thousandth of a second but at least two samples. At 96000 Hz it is 8; at
  // 8000 Hz the quotient 0.67 rounds to 1 and the minimum raises it to 2.
  EXPECT_EQ(p.blanker.hold_len, std::max<std::uint64_t>(std::llround(g.fs / 12000.0), 2));
}

// The expected sizes are powers of two that keep the waterfall bins between about 23.4 Hz (96000 /
// 4096) and 31.25 Hz (8000 / 256) wide.
INSTANTIATE_TEST_SUITE_P(
    SourceRates, PipelineGeometry,
    testing::Values(Geometry{8000, 256, 80, 40}, Geometry{48000, 2048, 480, 240},
                    Geometry{96000, 4096, 960, 480}, Geometry{125000, 4096, 1250, 625},
                    Geometry{192000, 8192, 1920, 960}, Geometry{250000, 8192, 2500, 1250}));

// A plain test beside the parameterised ones: those are registered with the SourceRates/ prefix,
// so the shared suite name does not clash. An infinite rate must end at the cap and a NaN rate,
// which fails every ordered comparison, at 256.
TEST(PipelineGeometry, RatesFarBeyondTheSourcesStopGrowingTheTransform) {
  EXPECT_EQ(waterfall_size(2'000'000.0), 65536u);
  EXPECT_EQ(waterfall_size(4294967295.0), MAX_WATERFALL_SIZE);
  EXPECT_EQ(waterfall_size(std::numeric_limits<double>::infinity()), MAX_WATERFALL_SIZE);
  EXPECT_EQ(waterfall_size(std::numeric_limits<double>::quiet_NaN()), 256u);
}

// A block length in samples with the output expected from it: the rows may differ from block to
// block, while the number of detection lines is the same for each.
struct BlockCadence {
  std::size_t block;
  std::vector<std::size_t> rows;  // rows of each block in turn
  std::size_t lines_per_block;
};

class PipelineCadence : public testing::TestWithParam<BlockCadence> {};

TEST_P(PipelineCadence, RowsAndDetectionLinesFallEveryHopWhateverTheBlockLength) {
  const BlockCadence c = GetParam();
  Pipeline p = pipeline_new(96000, CENTRE, 300.0f);
  AudioOutput out;
  const EngineParams params = test::default_params();
  const std::vector<IqSample> x = test::noise(c.block * c.rows.size(), 0.01, 3);
  for (std::size_t b = 0; b < c.rows.size(); ++b) {
    IqBlock block = slice(x, b * c.block, c.block);
    // line_count runs on across blocks, so the block's own lines are the difference; p.rows, in
    // contrast, must hold just the rows of the latest block.
    const std::uint64_t lines = p.line_count;
    process_block(p, block, params, out);
    EXPECT_EQ(p.rows.size(), c.rows[b]) << "block " << b;
    EXPECT_EQ(p.line_count - lines, c.lines_per_block) << "block " << b;
  }
  // row_count is the running total, which the rows of the single blocks must add up to.
  EXPECT_EQ(p.row_count, std::accumulate(c.rows.begin(), c.rows.end(), std::size_t{0}));
}

// With hops of 960 and 480, a block of 480 samples completes a detection line each time but a row
// only every second time, which shows that the remainder is carried over between blocks.
INSTANTIATE_TEST_SUITE_P(At96kHz, PipelineCadence,
                         testing::Values(BlockCadence{960, {1, 1, 1, 1, 1}, 2},
                                         BlockCadence{480, {0, 1, 0, 1, 0, 1}, 1},
                                         BlockCadence{9600, {10, 10}, 20}));

TEST(WaterfallPixel, CodesTwiceTheLevelAbove150dBLimitedToAByte) {
  struct Case {
    float db;
    int pixel;
  };
  // The code is 2 * (dB + 150), cut off rather than rounded: -60.25 dB gives 179.5 and so 179, and
  // -22.6 dB gives 254.8 and so 254. From -22.5 dB up it stays at 255. NaN has to give 0, since
  // converting it to an integer is undefined.
  for (const Case c : {Case{-150.0f, 0}, Case{-400.0f, 0}, Case{-149.8f, 0}, Case{-149.5f, 1},
                       Case{-100.0f, 100}, Case{-60.25f, 179}, Case{-22.5f, 255}, Case{-22.6f, 254},
                       Case{0.0f, 255}, Case{INF, 255}, Case{-INF, 0}, Case{NaN, 0}}) {
    EXPECT_EQ(waterfall_pixel(c.db), c.pixel) << c.db;
  }
}

// The rows and display spectrum of a pipeline against lines computed apart from it.
class WaterfallRows : public testing::TestWithParam<bool> {};

TEST_P(WaterfallRows, PixelTakesTheAntiClickMinimumWhileDisplayAndPrevTakeTheRawLine) {
  const bool anticlick = GetParam();
  constexpr double FS = 96000;
  Pipeline p = pipeline_new(FS, CENTRE, 300.0f);
  // Size, hop and window must equal those of the pipeline's waterfall spectrum, or the exact
  // comparisons of prev below would fail.
  Spectrum ref = spectrum_new(4096, 960, WindowKind::BlackmanHarris);
  // Quiet, then a tone 40 dB stronger, then quiet: the lines rise and fall through the ring.
  std::vector<IqSample> x = test::noise(960 * 24, 0.001, 5);
  test::add(x, test::tone(FS, 5000.0, 0.1, x.size()));
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (i < 960 * 8 || i >= 960 * 12) x[i] *= 0.01f;
  }
  // Starts where the pipeline starts. With anti-click on, the first row is therefore limited to
  // -150 dB and comes out black, whatever the signal.
  std::vector<float> prev(4096, -150.0f);
  std::vector<float> display(4096, -150.0f);
  for (std::size_t b = 0; b < 24; ++b) {
    const std::vector<IqSample> block = slice(x, b * 960, 960);
    const Lines lines = reference_lines(ref, block);
    // Emptied so that p.rows[r] belongs to lines[r] of this block.
    p.rows.clear();
    waterfall_step(p, block, anticlick);
    ASSERT_EQ(p.rows.size(), lines.size());
    for (std::size_t r = 0; r < lines.size(); ++r) {
      const std::span<const std::uint8_t> row = p.rows[r];
      ASSERT_EQ(row.size(), 4096u);
      for (std::size_t i = 0; i < 4096; ++i) {
        const float h = lines[r][i];
        // The lower of two successive lines hides a click that lasts one line; the price is that a
        // real rise shows one row late.
        const float v = anticlick ? std::min(h, prev[i]) : h;
        ASSERT_EQ(row[i], waterfall_pixel(v)) << "block " << b << " bin " << i;
        // The raw level is kept, not the minimum v. Were v kept, the stored value could only fall,
        // and a bin that had once been weak would never brighten again.
        prev[i] = h;
        // The display moves 8 percent of the way to each raw line: from -150 dB, a line of -100 dB
        // brings it to -146 dB.
        display[i] += (h - display[i]) * 0.08f;
      }
    }
    ASSERT_EQ(p.prev, prev);
    for (std::size_t i = 0; i < 4096; ++i) ASSERT_FLOAT_EQ(p.display[i], display[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(AntiClickOnAndOff, WaterfallRows, testing::Bool());

TEST(WaterfallRows, AStrongLineAfterAWeakOneDrawsTheWeakLevelOnce) {
  constexpr double FS = 96000;
  Pipeline p = pipeline_new(FS, CENTRE, 300.0f);
  const std::vector<IqSample> x = test::tone(FS, 0.0, 0.00097163, 960 * 6);  // -60.25 dB at DC
  // Five blocks are 4800 samples, more than the window of 4096, so the tone fills the window and
  // its level is steady from here on.
  for (std::size_t b = 0; b < 5; ++b) waterfall_step(p, slice(x, b * 960, 960), true);
  std::fill(p.prev.begin(), p.prev.end(), -100.0f);  // as after a line of -100 dB
  p.rows.clear();
  waterfall_step(p, slice(x, 5 * 960, 960), true);
  EXPECT_EQ(p.rows[0][2048], 100);  // -100 dB
  p.rows.clear();
  // The same block can be fed again because a 0-Hz tone is constant, so there is no jump in phase.
  // By now prev holds the raw -60.25 dB of the line before, and the minimum no longer holds the
  // pixel down.
  waterfall_step(p, slice(x, 5 * 960, 960), true);
  EXPECT_EQ(p.rows[0][2048], 179);  // -60.25 dB
}

struct FloorCase {
  const char* name;
  double sigma;  // of the noise; 0 is silence, whose levels lie far below -150 dB
};

class NoiseFloor : public testing::TestWithParam<FloorCase> {};

TEST_P(NoiseFloor, MovesThirtyPercentTowardsThe30thPercentileEveryTenthRow) {
  constexpr double FS = 96000;
  Pipeline p = pipeline_new(FS, CENTRE, 300.0f);
  Spectrum ref = spectrum_new(4096, 960, WindowKind::BlackmanHarris);
  const double sigma = GetParam().sigma;
  const std::vector<IqSample> x =
      sigma > 0.0 ? test::noise(960 * 20, sigma, 9) : std::vector<IqSample>(960 * 20);
  // In silence the levels are limited to -150 dB, so the floor goes from -120 to -129 dB at row 10
  // and to -135.3 dB at row 20.
  float expected = -120.0f;
  for (std::size_t b = 0; b < 20; ++b) {
    const std::vector<IqSample> block = slice(x, b * 960, 960);
    const Lines lines = reference_lines(ref, block);
    waterfall_step(p, block, true);
    // Each block is one hop long and makes one row, so b + 1 is the row number and lines[0] the
    // block's only line.
    if ((b + 1) % 10 == 0) {
      std::vector<float> quarter;
      // The percentile is taken over every fourth bin: 4096 bins give 1024 values, and 30 percent
      // of 1024, cut off, is index 307.
      for (std::size_t i = 0; i < 4096; i += 4) quarter.push_back(lines[0][i]);
      std::sort(quarter.begin(), quarter.end());
      EXPECT_EQ(quarter.size(), 1024u);
      expected += (std::max(quarter[307], -150.0f) - expected) * 0.3f;
    }
    // Checked after every row, so a floor that moves between the tenth rows fails as well.
    ASSERT_FLOAT_EQ(p.noise_floor_db, expected) << "row " << b + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, NoiseFloor,
                         testing::Values(FloorCase{"Noise", 0.01}, FloorCase{"Silence", 0.0}),
                         case_name);

// Plain < gives no valid ordering once NaN is present, which the standard sorting and selection
// algorithms require. In order, the values here are -INF, 1, 2, 3 and then three NaNs, so index 3
// is the last number and index 4 the first NaN.
TEST(FloorSelection, PlacesNaNAboveEveryNumber) {
  std::vector<float> v = {NaN, 3.0f, -INF, NaN, 1.0f, 2.0f, NaN};
  struct Case {
    std::size_t k;
    float expected;
  };
  for (const Case c : {Case{0, -INF}, Case{1, 1.0f}, Case{3, 3.0f}}) {
    std::vector<float> copy = v;
    EXPECT_EQ(select_floor(copy, c.k), c.expected) << c.k;
  }
  std::vector<float> copy = v;
  EXPECT_TRUE(std::isnan(select_floor(copy, 4)));
}

struct RxCase {
  const char* name;
  double bin;  // rounded to the receive bin; NaN for a NaN receive frequency
  bool updates;
};

class ReceiveLevel : public testing::TestWithParam<RxCase> {};

TEST_P(ReceiveLevel, IsTheRawDetectionLevelAtTheReceiveBinInTheBlocksLastLine) {
  const RxCase c = GetParam();
  constexpr double FS = 96000;
  Pipeline p = pipeline_new(FS, CENTRE, 300.0f);
  Spectrum ref = spectrum_new(2048, 480, WindowKind::Hann);
  AudioOutput out;
  // The inverse of the bin calculation: a bin is 46.875 Hz wide and bin 1024 is the centre.
  // Fractional bins test the rounding at the edges of the band.
  const double rx = CENTRE + (c.bin - 1024.0) * FS / 2048.0;
  const EngineParams params = test::default_params(rx);
  std::vector<IqSample> x = test::noise(960 * 3, 0.01, 11);
  for (std::size_t b = 0; b < 3; ++b) {
    IqBlock block = slice(x, b * 960, 960);
    // Two detection lines end in a block of 960 samples, and the level must come from the second,
    // lines[1]. The reference is taken before process_block gets the chance to alter the block.
    const Lines lines = reference_lines(ref, block);
    process_block(p, block, params, out);
    if (c.updates) {
      const auto r = static_cast<std::size_t>(std::lround(c.bin));
      ASSERT_EQ(p.rx_level_db, lines[1][r]) << "block " << b;
    } else {
      // A receive frequency outside the band, or NaN, leaves the level at its starting value. Bin
      // -0.4 still rounds to 0 and counts as inside, but -0.6 rounds to -1.
      ASSERT_EQ(p.rx_level_db, -150.0f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bins, ReceiveLevel,
    testing::Values(RxCase{"Centre", 1024.0, true}, RxCase{"Lowest", 0.0, true},
                    RxCase{"RoundsUpToTheLowest", -0.4, true}, RxCase{"Highest", 2047.0, true},
                    RxCase{"BelowTheBand", -0.6, false}, RxCase{"AtTheTop", 2048.0, false},
                    RxCase{"FarAway", 1e9, false},
                    RxCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), false}),
    case_name);

// Three neighbouring smoothed levels and the shift of the carrier expected from them. At the first
// and last bin, the value for the neighbour that does not exist is not used.
struct BinCase {
  const char* name;
  std::uint64_t j;
  float a, b, c;  // smooth[j - 1], smooth[j], smooth[j + 1]
  double offset;  // of the result from bin j, in bins
};

class BinToHz : public testing::TestWithParam<BinCase> {};

TEST_P(BinToHz, RefinesToTheParabolasVertexAtMostHalfABinAway) {
  const BinCase c = GetParam();
  Pipeline p = pipeline_new(96000, CENTRE, 300.0f);
  if (c.j > 0) p.smooth[c.j - 1] = c.a;
  p.smooth[c.j] = c.b;
  if (c.j + 1 < p.bins) p.smooth[c.j + 1] = c.c;
  // 46.875 Hz is the width of a detection bin, 96000 / 2048, and bin 1024 stands for the centre
  // frequency.
  const double expected = 46.875 * (static_cast<double>(c.j) + c.offset - 1024.0) + CENTRE;
  EXPECT_NEAR(bin_to_hz(p, c.j), expected, 1e-6);
}

// The shift is (a - c) / (2d) with d = a - 2b + c. ClampedAtHalfABin has a - c = 40 and d = -39,
// which would give -0.51 and is limited to -0.5. Valley has d = 1, and a positive d means a
// minimum, so the bin's own centre is used. The edge bins lack a neighbour and are not refined
// either.
INSTANTIATE_TEST_SUITE_P(
    Neighbourhoods, BinToHz,
    testing::Values(BinCase{"CentreBin", 1024, -150, -150, -150, 0.0},
                    BinCase{"Symmetric", 700, -80, -60, -80, 0.0},
                    // a - c = 10, d = -30: the vertex lies a sixth of a bin below.
                    BinCase{"LeansLow", 700, -70, -60, -80, -1.0 / 6.0},
                    BinCase{"LeansHigh", 700, -80, -60, -70, 1.0 / 6.0},
                    BinCase{"ClampedAtHalfABin", 700, -60, -60.5f, -100, -0.5},
                    BinCase{"ClampedAbove", 700, -100, -60.5f, -60, 0.5},
                    BinCase{"Flat", 700, -60, -60, -60, 0.0},
                    // Through a valley the vertex is a minimum, away from the carrier.
                    BinCase{"Valley", 700, -58, -60, -61, 0.0},
                    BinCase{"AlmostFlat", 700, -60.0f, -60.0f, -60.0f + 5e-7f, 0.0},
                    BinCase{"LowestBin", 0, 0, -60, -90, 0.0},
                    BinCase{"HighestBin", 2047, -90, -60, 0, 0.0},
                    BinCase{"NaNNeighbour", 700, NaN, -60, -80, 0.0}),
    case_name);

// The ratio is processing time over the block's duration. 960 samples at 96 kHz last 10 ms, so 1
// ms of work is 0.1, and 5 percent of the way from 0 to there is 0.005. An empty block has no
// duration to divide by and must leave the load as it was.
TEST(ProcessingLoad, MovesFivePercentTowardsTheBlocksRatioAndIgnoresEmptyBlocks) {
  struct Case {
    float load;
    double seconds;
    std::size_t n;
    float expected;
  };
  for (const Case c :
       {Case{0.0f, 0.001, 960, 0.005f}, Case{0.5f, 0.005, 960, 0.5f}, Case{0.2f, 0.0, 960, 0.19f},
        Case{0.3f, 0.001, 0, 0.3f}, Case{0.3f, 0.0, 0, 0.3f}}) {
    EXPECT_FLOAT_EQ(next_load(c.load, c.seconds, c.n, 96000.0), c.expected)
        << c.load << " " << c.seconds << " " << c.n;
  }
}

struct BadSample {
  const char* name;
  IqSample value;
};

class BrokenSamples : public testing::TestWithParam<BadSample> {};

// A float file can hold NaN, infinities and absurd values; none may leave a trace in the
// pipeline's levels, or no decoder would ever start again.
TEST_P(BrokenSamples, BecomeSilenceAndTheDecodersWorkOnTheNextCleanBlocks) {
  constexpr double FS = 48000;
  constexpr double OFFSET = 3000.0;
  Pipeline p = pipeline_new(FS, CENTRE, 300.0f);
  AudioOutput out;
  const EngineParams params = test::default_params(CENTRE + OFFSET);
  IqBlock bad = test::noise(480, 0.01, 1);
  for (std::size_t i = 0; i < bad.size(); i += 3) bad[i] = GetParam().value;
  process_block(p, bad, params, out);
  // The bad samples are replaced in the caller's own block, and both parts become zero even if
  // just one of them was broken.
  for (std::size_t i = 0; i < bad.size(); i += 3) EXPECT_EQ(bad[i], IqSample{}) << i;

  std::vector<IqSample> x = test::noise(480 * 800, 0.005, 2);
  // At 25 wpm a dit lasts 48 ms. The text with its gaps takes 132 dits, about 6.3 s, so the 8 s of
  // signal hold it once in full, with the last word beginning after about 2.5 s.
  test::add(x, test::keyed_tone(FS, OFFSET, 0.02, "CQ DE QX7MZT", 25, x.size()));
  for (std::size_t b = 0; b < 800; ++b) {
    IqBlock block = slice(x, b * 480, 480);
    process_block(p, block, params, out);
  }
  EXPECT_TRUE(std::isfinite(p.noise_floor_db));
  EXPECT_TRUE(std::isfinite(p.rx_level_db));
  EXPECT_TRUE(
      std::all_of(p.display.begin(), p.display.end(), [](float v) { return std::isfinite(v); }));
  EXPECT_TRUE(
      std::all_of(p.smooth.begin(), p.smooth.end(), [](float v) { return std::isfinite(v); }));
  EXPECT_TRUE(
      std::all_of(p.audio.begin(), p.audio.end(), [](float v) { return std::isfinite(v); }));
  // Exactly one decoder may run: none would mean that the levels never recovered, more that the
  // bad block left false carriers behind. It is an ASSERT because decoders[0] is read next.
  ASSERT_EQ(p.decoders.size(), 1u);
  // 3000 Hz at 46.875 Hz per bin is 64 bins above bin 512, so the tone sits exactly on bin 576.
  const auto expected_bin = std::lround(test::detection_bin(FS, p.bins, OFFSET));
  EXPECT_EQ(static_cast<long>(p.decoders[0].bin), expected_bin);
  const std::string text = test::ascii_text(p.decoders[0].text);
  EXPECT_NE(text.find("QX7MZT"), std::string::npos) << text;
}

// HugeButFinite would pass a test for finite values, yet its square overflows a float, so the size
// of a sample has to be limited too.
INSTANTIATE_TEST_SUITE_P(Values, BrokenSamples,
                         testing::Values(BadSample{"NaN", {NaN, NaN}},
                                         BadSample{"NaNInOnePart", {0.5f, NaN}},
                                         BadSample{"Infinite", {INF, 0.0f}},
                                         BadSample{"MinusInfinite", {0.0f, -INF}},
                                         BadSample{"HugeButFinite", {3e38f, -3e38f}}),
                         case_name);

// What a run holds: exact zeros, a converter's last bit of dither, or noise 20 dB down.
enum class Fill : std::uint8_t { Zeros, LastBit, QuieterNoise };

struct SilenceCase {
  const char* name;
  std::vector<std::size_t> runs;  // lengths of the runs, one every 0.1 s from 0.2 s on
  Fill fill = Fill::Zeros;
};

class DigitalSilence : public testing::TestWithParam<SilenceCase> {};

// A detection line whose window (2048 samples at 96 kHz) holds part of a run of zeros, or of
// samples far under the band's noise (a 16-bit converter's ±1 LSB against noise of ±330 LSB), at
// least one hop (480 samples) long comes from digital silence and moves no level; other lines,
// those of noise only 20 dB down among them, do.
TEST_P(DigitalSilence, LinesWhoseWindowHoldsASilentRunOfAHopMoveNoLevel) {
  constexpr double FS = 96000;
  constexpr std::size_t HOP = 480;
  constexpr std::size_t WINDOW = 2048;
  Pipeline p = pipeline_new(FS, CENTRE, 300.0f);
  AudioOutput out;
  const EngineParams params = test::default_params();
  std::vector<IqSample> x = test::noise(HOP * 200, 0.01, 6);
  std::mt19937 bits(7);
  std::vector<std::pair<std::size_t, std::size_t>> runs;  // first sample, length
  for (std::size_t k = 0; k < GetParam().runs.size(); ++k) {
    // The extra 123 samples keep the runs from starting on a block or line boundary. Starts are
    // 9600 samples apart and the longest run is 5000, so at least 4600 samples of noise separate
    // two runs, more than a window, and no line sees both.
    const std::size_t first = 19200 + 9600 * k + 123;
    runs.emplace_back(first, GetParam().runs[k]);
    for (std::size_t i = first; i < first + GetParam().runs[k]; ++i) {
      const auto lsb = [&] { return static_cast<float>(static_cast<int>(bits() % 3) - 1) / 32768; };
      switch (GetParam().fill) {
        case Fill::Zeros:
          x[i] = IqSample{};
          break;
        case Fill::LastBit:
          x[i] = IqSample(lsb(), lsb());
          break;
        case Fill::QuieterNoise:
          x[i] *= 0.1f;
          break;
      }
    }
  }
  // Blocks of 160 samples: three to a line, and lines that end inside a block too.
  for (std::size_t b = 0; b < x.size() / 160; ++b) {
    const std::uint64_t lines = p.line_count;
    const std::vector<float> smooth = p.smooth;
    IqBlock block = slice(x, b * 160, 160);
    process_block(p, block, params, out);
    // Two blocks out of three complete no detection line and have nothing to compare.
    if (p.line_count == lines) continue;
    ASSERT_EQ(p.line_count, lines + 1);
    const std::size_t end = (b + 1) * 160;  // the line's window ends with sample end - 1
    // A line counts as silent once a full hop of the run lies before its end and until the run's
    // last sample has left the window. A run of 480 starting at sample 19323 covers ends from
    // 19803 to 21850, so the lines ending at 20160, 20640, 21120 and 21600 are silent, while the
    // one at 19680 still moves the levels.
    const bool silent = std::any_of(runs.begin(), runs.end(), [&](const auto& r) {
      return GetParam().fill != Fill::QuieterNoise && r.second >= HOP && end >= r.first + HOP &&
             end <= r.first + r.second - 1 + WINDOW;
    });
    EXPECT_EQ(p.smooth == smooth, silent) << "line ending at sample " << end;
  }
}

// Lengths 479 and 480 lie on either side of the one-hop limit. The quieter noise must move the
// levels even in a run of 5000 samples, because it is a real signal and not a dropout.
INSTANTIATE_TEST_SUITE_P(
    Runs, DigitalSilence,
    testing::Values(SilenceCase{"ZerosShorterThanAHop", {1, 100, 479}},
                    SilenceCase{"ZerosOfAHopAndLonger", {480, 481, 2048, 5000}},
                    SilenceCase{"LastBitShorterThanAHop", {1, 100, 479}, Fill::LastBit},
                    SilenceCase{"LastBitOfAHopAndLonger", {480, 481, 2048, 5000}, Fill::LastBit},
                    SilenceCase{"NoiseTwentyDbDown", {480, 5000}, Fill::QuieterNoise}),
    case_name);

// A band that stays far under its old noise for longer than a dropout lasts has been turned
// down: after 2 s its lines carry their levels again, and the levels follow it.
TEST(DigitalSilence, AQuietRunLongerThanTwoSecondsIsHeardAgain) {
  constexpr double FS = 48000;
  constexpr std::size_t BLOCK = 480;
  Pipeline p = pipeline_new(FS, CENTRE, 300.0f);
  AudioOutput out;
  const EngineParams params = test::default_params();
  std::vector<IqSample> x = test::noise(BLOCK * 500, 0.01, 8);
  std::mt19937 bits(9);
  // The quiet part starts at block 100, which is 1.0 s, and lasts to the end of the 5 s of signal.
  for (std::size_t i = BLOCK * 100; i < x.size(); ++i) {
    x[i] = IqSample(static_cast<float>(static_cast<int>(bits() % 3) - 1) / 32768, 0.0f);
  }
  std::vector<float> smooth_at;
  for (std::size_t b = 0; b < x.size() / BLOCK; ++b) {
    const std::vector<float> smooth = p.smooth;
    IqBlock block = slice(x, b * BLOCK, BLOCK);
    process_block(p, block, params, out);
    const bool moved = p.smooth != smooth;
    // Quiet from 1.0 s on: silent lines once a hop of it has passed, heard again after 2 s.
    if (b >= 101 && b < 300) {
      // Both detection lines of the block must leave the levels as they were. Blocks 100, 300 and
      // 301 are not checked, as the changes into and out of silence fall around them.
      EXPECT_FALSE(moved) << "block " << b;
    } else if (b >= 302) {
      EXPECT_TRUE(moved) << "block " << b;
    }
  }
}

TEST(NoiseBlankerStep, BlanksTheSamplesEveryLaterStepSees) {
  constexpr double FS = 96000;
  // Two pipelines with equal input, differing just in the blanker setting, since the history of
  // one could not serve both runs.
  Pipeline on = pipeline_new(FS, CENTRE, 300.0f);
  Pipeline off = pipeline_new(FS, CENTRE, 300.0f);
  AudioOutput out;
  EngineParams params = test::default_params();
  const std::vector<IqSample> x = [] {
    std::vector<IqSample> v = test::noise(960 * 5, 0.01, 4);
    // A static crash in the middle of the window of the fifth block's line.
    for (std::size_t i = 2752; i < 2755; ++i) v[i] = IqSample(1.0f, 0.5f);
    return v;
  }();
  for (std::size_t b = 0; b < 5; ++b) {
    IqBlock blanked = slice(x, b * 960, 960);
    params.nb = true;
    process_block(on, blanked, params, out);
    IqBlock raw = slice(x, b * 960, 960);
    params.nb = false;
    process_block(off, raw, params, out);
    EXPECT_EQ(raw, slice(x, b * 960, 960));
    // The crash starts at sample 2752, which is index 832 of the third block (2752 - 1920). Its
    // zero there shows that the blanker writes into the block itself, where the later steps read
    // it.
    if (b == 2) {
      EXPECT_EQ(blanked[832], IqSample{});
    }
  }
  // Unless it was blanked first, the crash spreads over every bin of the waterfall line.
  EXPECT_LT(on.prev[100], off.prev[100] - 10.0f);
}

}  // namespace
}  // namespace koral
