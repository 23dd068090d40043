/*
 * Tests the generator that makes the demo band: keyed stations, noise and short crashes as I/Q
 * samples. The exact tests compare bits, once with stored values and once with a plain model that
 * runs beside it on the same block lengths. The others remove noise, crashes or stations, so that
 * the timing, the keying or the frequency of what remains can be measured. The generator is
 * carried from call to call as a DemoBand, and the output depends on how a span is split into
 * blocks, so tests that compare two runs must use equal lengths.
 */
#include "demo/demo_band.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "literal_demo_band.hpp"

namespace koral {
namespace {

constexpr std::size_t BLOCK = 960;  // 10 ms, as the engine asks for it

// Comparing bits is stricter than comparing values: 0.0 and -0.0 are equal as floats but differ
// here.
uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }

// FNV-1a over the bits of every I and Q.
uint64_t fingerprint(const IqBlock& samples) {
  uint64_t h = 0xcbf29ce484222325;
  for (const IqSample& s : samples) {
    for (const float x : {s.real(), s.imag()}) {
      const uint32_t w = bits(x);
      // Takes the bytes from the lowest up by shifting, so the result does not depend on the byte
      // order of the machine.
      for (int k = 0; k < 4; ++k) {
        h ^= (w >> (8 * k)) & 0xff;
        h *= 0x100000001b3;
      }
    }
  }
  return h;
}

// Makes one call per length and joins the results. The lengths are part of the input: another
// split of the same total gives other samples as long as there is noise.
IqBlock generate(DemoBand& band, const std::vector<std::size_t>& lengths) {
  IqBlock all;
  for (const std::size_t n : lengths) {
    const IqBlock block = demo_next_block(band, n);
    EXPECT_EQ(block.size(), n);
    all.insert(all.end(), block.begin(), block.end());
  }
  return all;
}

// Irregular block lengths, as a pre-roll, a file seek or a slow engine pass would ask for.
std::vector<std::size_t> irregular_lengths(std::size_t count) {
  std::vector<std::size_t> lengths;
  // A fixed start and unsigned arithmetic that wraps at 64 bits give the same lengths on every
  // run.
  uint64_t x = 12345;
  for (std::size_t k = 0; k < count; ++k) {
    x = x * 6364136223846793005 + 1442695040888963407;
    // Zero, one and the lengths around 64 are edge cases. The top four bits give 0 to 15, so the
    // remainder by 8 picks each entry equally often; the last entry is itself a number from 0 to
    // 2999.
    const std::size_t pick[] = {BLOCK, 0, 1, 63, 64, 65, 4431, (x >> 33) % 3000};
    lengths.push_back(pick[(x >> 60) % 8]);
  }
  return lengths;
}

// Only the stations chosen (by table index), no noise and no crashes: what remains is keying.
DemoBand band_of_stations(const std::vector<std::size_t>& rows) {
  DemoBand band = new_demo_band();
  std::vector<DemoStation> kept;
  kept.reserve(rows.size());
  for (const std::size_t row : rows) kept.push_back(band.stations[row]);
  band.stations = std::move(kept);
  // Silences the noise; the countdown set next is too long for a test to reach. The random state
  // is left as it is, because the stations still draw their pauses from it.
  band.noise_sigma = 0.0f;
  band.crash_countdown = UINT64_MAX;
  return band;
}

double frequency_hz(IqSample a, IqSample b) {
  // Multiplying by the conjugate leaves the angle turned from a to b, whatever the amplitude. The
  // two samples must be neighbours. A quarter turn at 96000 samples per second is 24000 Hz, and a
  // negative angle means below the centre. Frequencies beyond half the sample rate would wrap
  // round.
  const std::complex<double> turn = std::complex<double>(b) * std::conj(std::complex<double>(a));
  return std::arg(turn) * DEMO_SAMPLE_RATE / (2.0 * std::numbers::pi);
}

// Values of an independent model of the generator (the same steps in another language, with
// the same libm), for 32 blocks of 960 samples from a new generator.
TEST(DemoBand, MatchesAnIndependentModel) {
  DemoBand band = new_demo_band();
  const IqBlock samples = generate(band, std::vector<std::size_t>(32, BLOCK));
  struct Expected {
    std::size_t index;
    uint32_t i;
    uint32_t q;
  };
  // The picks include both sides of the first block boundary, 959 and 960, the three crash
  // impulses from 30001 to 30003 and the last sample. The fingerprint covers the samples between
  // them, and the two state checks show that the random draws kept in step.
  const Expected expected[] = {
      {0, 0x3d17bf68, 0x3d16c18f},     {1, 0xbc96f180, 0x3b980dd1},
      {959, 0x3c2d8295, 0xbcdc3ec9},   {960, 0xbcd39f7e, 0x3c08c0d3},
      {12345, 0x3ca919a8, 0xbbca30cc}, {30000, 0xbd8a3e6f, 0xbd938d3f},
      {30001, 0x3fa7b2aa, 0x3f359ae9}, {30002, 0x3fb6fc15, 0x3f40081e},
      {30003, 0xbf852c88, 0x3f19fb92}, {30719, 0xbd277f60, 0x3ca23377},
  };
  for (const Expected& e : expected) {
    EXPECT_EQ(bits(samples[e.index].real()), e.i) << "I of sample " << e.index;
    EXPECT_EQ(bits(samples[e.index].imag()), e.q) << "Q of sample " << e.index;
  }
  EXPECT_EQ(fingerprint(samples), 0xab4bf4a4c2315ede);
  EXPECT_EQ(band.rng, 0x40719f86152b65d9);
  EXPECT_EQ(band.crash_countdown, 98534u);
}

// The generator reorders the work for speed; the plain sample-by-sample model must give the
// same bits and the same state, whatever the block lengths and for states off the usual path.
struct Variant {
  const char* name;
  std::function<void(DemoBand&)> change;
  // Long enough by default to pass through many dits and pauses; the variant with one-sample dits
  // sets only 8.
  std::size_t blocks = 150;
};

const Variant VARIANTS[] = {
    {"Table", [](DemoBand&) {}},
    {"MoreStationsThanOneGroup",
     [](DemoBand& b) {
       // The copy is needed, because a vector must not be given a range of its own elements to
       // insert.
       const std::vector<DemoStation> first = b.stations;
       b.stations.insert(b.stations.end(), first.begin(), first.end());
     }},
    {"PhasesFarOutside",
     [](DemoBand& b) {
       // A new band starts its phases from 0 up to one full turn; 20 radians is already more than
       // three turns.
       for (std::size_t k = 0; k < b.stations.size(); ++k) b.stations[k].phase = 20.0 + k;
     }},
    {"ShortDitsAndKeyedAtOnce",
     [](DemoBand& b) {
       for (std::size_t k = 0; k < b.stations.size(); ++k) {
         // Dits from 40 samples for the first station to 40 + 22 * 97 = 2174 for the last, so the
         // changes of keying fall at different places within a block.
         b.stations[k].samples_per_dit = 40 + k * 97;
         b.stations[k].pause_dits = 0;
       }
     }},
    {"OneSampleDits",
     [](DemoBand& b) {
       for (DemoStation& st : b.stations) st.samples_per_dit = 1, st.pause_dits = 0;
     },
     8},
    {"FastDrift",
     [](DemoBand& b) {
       // Gives each station a drift; in the table only three have one.
       for (DemoStation& st : b.stations) st.phase_accel = 1e-5;
     }},
};

// GoogleTest finds this function by its name and argument type, and so prints the variant's name
// in a failure instead of its raw bytes.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class SameAsPlainModel : public testing::TestWithParam<Variant> {};

TEST_P(SameAsPlainModel, BitForBit) {
  DemoBand fast = new_demo_band();
  GetParam().change(fast);
  // Copied after the change, so both generators start from the same altered state.
  DemoBand plain = fast;
  std::size_t total = 0;
  std::size_t differing = 0;
  for (const std::size_t n : irregular_lengths(GetParam().blocks)) {
    const IqBlock a = demo_next_block(fast, n);
    const IqBlock b = test::literal_next_block(plain, n);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) {
      // Counts differing samples instead of failing on each, which keeps a mismatch down to one
      // number.
      differing += bits(a[k].real()) != bits(b[k].real()) || bits(a[k].imag()) != bits(b[k].imag());
    }
    total += n;
  }
  // Guards against a run made mostly of tiny blocks, which would pass without testing much.
  EXPECT_GT(total, GetParam().blocks * 500);
  EXPECT_EQ(differing, 0u);
  // Equal output is not enough: the states must match too, or the next block could differ.
  EXPECT_TRUE(fast == plain);
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(States, SameAsPlainModel, testing::ValuesIn(VARIANTS),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DemoBand, SameBlockLengthsGiveTheSameBitsAndOtherSplitsDoNot) {
  const std::vector<std::size_t> lengths = irregular_lengths(40);
  std::size_t total = 0;
  for (const std::size_t n : lengths) total += n;
  DemoBand a = new_demo_band();
  DemoBand b = new_demo_band();
  const IqBlock first = generate(a, lengths);
  EXPECT_EQ(fingerprint(generate(b, lengths)), fingerprint(first));

  // The same span in even blocks: every block draws its noise before its crashes and stations.
  DemoBand c = new_demo_band();
  // Whole blocks plus the rest. If the total divides evenly, the rest is an empty block, which
  // changes nothing.
  std::vector<std::size_t> even(total / BLOCK, BLOCK);
  even.push_back(total % BLOCK);
  const IqBlock other = generate(c, even);
  ASSERT_EQ(other.size(), first.size());
  EXPECT_NE(fingerprint(other), fingerprint(first));
}

TEST(DemoBand, AnEmptyBlockChangesNothing) {
  DemoBand band = new_demo_band();
  // Moves the generator off its initial state first, so that an accidental reset would show as
  // well.
  demo_next_block(band, 1234);
  const DemoBand before = band;
  EXPECT_TRUE(demo_next_block(band, 0).empty());
  EXPECT_TRUE(band == before);
}

TEST(DemoBand, BuildsTheStationTable) {
  const DemoBand band = new_demo_band();
  ASSERT_EQ(band.stations.size(), 23u);
  EXPECT_EQ(bits(band.envelope_coef), 0x3BAA3900u);
  EXPECT_EQ(band.noise_sigma, 0.035f);
  EXPECT_EQ(band.crash_countdown, 30000u);
  EXPECT_EQ(band.crash_left, 0u);
  // A dit lasts 1.2 / WPM seconds and the fraction of a sample is cut off: 96000 * 1.2 / 26 =
  // 4430.77 gives 4430.
  EXPECT_EQ(band.stations[0].samples_per_dit, 4430u);   // 26 WPM
  EXPECT_EQ(band.stations[7].samples_per_dit, 7200u);   // 16 WPM
  EXPECT_EQ(band.stations[13].samples_per_dit, 3388u);  // 34 WPM
  for (std::size_t k = 0; k < band.stations.size(); ++k) {
    const DemoStation& st = band.stations[k];
    SCOPED_TRACE("row " + std::to_string(k + 1));
    // The table counts in kHz from 7 MHz, while the samples are centred on DEMO_CENTER_HZ, so a
    // station below the centre gets a negative offset and a negative phase step.
    const double offset_hz = DEMO_STATIONS[k].offset_khz * 1000.0 + 7000000.0 - DEMO_CENTER_HZ;
    EXPECT_NEAR(st.phase_step * DEMO_SAMPLE_RATE / (2.0 * std::numbers::pi), offset_hz, 1e-6);
    EXPECT_EQ(st.phase_accel != 0.0, k == 3 || k == 10 || k == 17);
    EXPECT_GE(st.phase, 0.0);
    EXPECT_LT(st.phase, 2.0 * std::numbers::pi);
    EXPECT_LT(st.pause_dits, 40u);
    EXPECT_EQ(st.elements, keying_elements(DEMO_STATIONS[k].messages[0]));
    EXPECT_EQ(st.envelope, 0.0f);
  }
}

// Noise alone never reaches half of full scale (its largest value is 0.26), a crash impulse
// always does.
TEST(DemoBand, FirstCrashIsThreeImpulsesAfterThirtyThousandSamples) {
  DemoBand band = new_demo_band();
  band.stations.clear();
  // Ends at index 30000, just before the first impulse. At that moment the crash is already due,
  // with three impulses left, and the wait for the next one has been drawn.
  const IqBlock before = demo_next_block(band, 30001);
  EXPECT_EQ(band.crash_left, 3u);
  EXPECT_GE(band.crash_countdown, 20000u);
  EXPECT_LT(band.crash_countdown, 110000u);
  // The new wait begins after the three impulses, at index 30004. As in the first round, where a
  // count of 30000 from index 0 put the first impulse at 30001, the next comes one sample after
  // the count.
  const std::size_t next_crash = 30004 + band.crash_countdown;
  IqBlock samples = before;
  // Brings the total to next_crash + 10 samples, a little past the second crash's last impulse at
  // next_crash + 3.
  const IqBlock after = demo_next_block(band, next_crash + 10 - 30001);
  samples.insert(samples.end(), after.begin(), after.end());
  std::vector<std::size_t> loud;
  for (std::size_t k = 0; k < samples.size(); ++k) {
    if (std::fabs(samples[k].real()) > 0.5f) loud.push_back(k);
  }
  const std::vector<std::size_t> expected = {30001,          30002,          30003,
                                             next_crash + 1, next_crash + 2, next_crash + 3};
  EXPECT_EQ(loud, expected);
  for (const std::size_t k : loud) {
    // The limits leave 0.27 for the noise on top of the impulse: at least 0.4 in Q and at most 1.8
    // in I.
    EXPECT_GT(samples[k].imag(), 0.4f - 0.27f);
    EXPECT_LT(std::fabs(samples[k].real()), 1.8f + 0.27f);
  }
}

// The envelope settles within a fraction of a dit (a 2 ms time constant against 46 ms), so the
// end of each dit time shows the keying.
std::vector<uint8_t> keyed_dits(const IqBlock& samples, uint64_t samples_per_dit, float amplitude) {
  std::vector<uint8_t> dits;
  // Looks at the last sample of each dit time, so the samples must begin on a dit boundary. A
  // remainder shorter than a dit is ignored.
  for (std::size_t end = samples_per_dit; end <= samples.size(); end += samples_per_dit) {
    const float level = std::abs(samples[end - 1]) / amplitude;
    // A level in between would mean that the keying is not aligned with the dits, so the value
    // pushed below would tell nothing.
    EXPECT_TRUE(level > 0.95f || level < 0.05f) << "at sample " << end - 1;
    dits.push_back(level > 0.5f);
  }
  return dits;
}

TEST(DemoBand, StationKeysItsMessageAfterItsPauseAndRepeatsIt) {
  DemoBand band = band_of_stations({0});
  DemoStation& st = band.stations[0];
  st.messages = {"TU"};
  // The elements were already worked out for the old message, so they have to be replaced along
  // with the text.
  st.elements = keying_elements("TU");
  // Kept before generating, which changes the station's pause.
  const uint64_t first_pause = st.pause_dits;
  const uint64_t dit = st.samples_per_dit;
  ASSERT_EQ(dit, 4430u);
  // 140 dit times are enough to see the repeat: at most 39 of first pause, 14 for TU with its
  // final gap and 74 of second pause make 127.
  const std::vector<uint8_t> dits = keyed_dits(generate(band, {dit * 140}), dit, st.amplitude);

  const std::vector<uint8_t> tu = keying_elements("TU");
  ASSERT_GT(dits.size(), first_pause + tu.size());
  EXPECT_EQ(std::vector<uint8_t>(dits.begin(), dits.begin() + first_pause),
            std::vector<uint8_t>(first_pause, 0));
  EXPECT_EQ(
      std::vector<uint8_t>(dits.begin() + first_pause, dits.begin() + first_pause + tu.size()), tu);
  // Silence between the messages: the message's final gap and 15 to 74 dit times of pause.
  std::size_t second = first_pause + tu.size();
  while (second < dits.size() && dits[second] == 0) ++second;
  ASSERT_LT(second, dits.size());
  // The one added is the silent dit that ends the message and is already part of tu.
  const std::size_t silence = second - (first_pause + tu.size()) + 1;
  EXPECT_GE(silence, 16u);
  EXPECT_LE(silence, 75u);
  EXPECT_EQ(dits[second], 1);
}

TEST(DemoBand, MessageThatKeysToNothingGivesWayToTheNext) {
  struct Case {
    const char* name;
    uint64_t element_index;
  };
  // The index is tried both at the start and beyond the end of a message without keyed elements;
  // either way the station must move on without sending or reading past the end.
  for (const Case& c : {Case{"AtTheStart", 0}, Case{"PastTheEnd", 5}}) {
    SCOPED_TRACE(c.name);
    DemoBand band = band_of_stations({0});
    DemoStation& st = band.stations[0];
    st.messages = {" ", "E"};
    st.elements = keying_elements(" ");
    st.element_index = c.element_index;
    st.pause_dits = 0;
    // One dit time is enough for the change of message and the drawing of a new pause, while the
    // output stays exactly zero.
    const IqBlock silent = generate(band, {st.samples_per_dit});
    for (const IqSample& s : silent) ASSERT_EQ(s, IqSample(0.0f, 0.0f));
    EXPECT_EQ(st.message_index, 1u);
    EXPECT_EQ(st.elements, keying_elements("E"));
    EXPECT_GE(st.pause_dits, 15u);
    EXPECT_LT(st.pause_dits, 75u);
    // After the pause the E is keyed.
    const std::vector<uint8_t> dits =
        keyed_dits(generate(band, {(st.pause_dits + 1) * st.samples_per_dit}), st.samples_per_dit,
                   st.amplitude);
    // The samples cover the pause and one more dit, so the E, a single dit, must be the last entry
    // and the only keyed one.
    EXPECT_EQ(dits.back(), 1);
    EXPECT_EQ(std::count(dits.begin(), dits.end(), 1), 1);
  }
}

TEST(DemoBand, CarriersSitAtTheirOffsetsAndDriftersRise) {
  struct Case {
    std::size_t row;
    double hz;
    double rise_per_s;
  };
  const Case cases[] = {{0, -27650.0, 0.0},
                        {22, 28400.0, 0.0},
                        {13, 300.0, 0.0},
                        {3, -20750.0, 0.4},
                        {17, 11200.0, 0.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row + 1));
    DemoBand band = band_of_stations({c.row});
    DemoStation& st = band.stations[0];
    // Far more than needed: the 98002 samples of this test use about 23 elements even at 4430
    // samples per dit.
    st.elements.assign(1000000, 1);  // keyed throughout
    st.pause_dits = 0;
    const IqBlock start = generate(band, {2000});
    // Measured near the end of the block, when the envelope has risen. A drift of 0.4 Hz per
    // second has added only about 0.008 Hz after 2000 samples, within the tolerance.
    EXPECT_NEAR(frequency_hz(start[1998], start[1999]), c.hz, 0.01);
    // Lets one second pass and drops the samples. About 1.02 seconds after the start a drifting
    // station is 0.408 Hz higher, which agrees with 0.4 within 0.01.
    generate(band, {DEMO_SAMPLE_RATE});
    const IqBlock later = generate(band, {2});
    EXPECT_NEAR(frequency_hz(later[0], later[1]) - c.hz, c.rise_per_s, 0.01);
  }
}

}  // namespace
}  // namespace koral
