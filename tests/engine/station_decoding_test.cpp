// One keyed station in white noise, through the real pipeline: what a person reading its decoded
// text sees, from its first character to the noise after its last one, and the speed the
// decoder reads while it keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "engine/band_listening.hpp"
#include "support/text_alignment.hpp"

namespace koral {
namespace {

using test::BandRecording;
using test::listen;

constexpr double OFFSET_HZ = 4000.0;
constexpr const char* CALL = "QK4BLW";
// A QSO as the accuracy tool sends it.
constexpr const char* QSO =
    "CQ CQ DE QK4BLW QK4BLW PSE K GM OM TNX FER CALL UR RST 579 5NN NAME PAOLO QTH TORINO "
    "HW? QK4BLW DE K RIG 100W ANT DIPOLE WX SUNNY 22C 73 QK4BLW";

BandRecording qso(double snr_db, std::uint64_t seed, double wpm = 20.0) {
  BandRecording r{.sample_rate = 48000.0, .seconds = 62.5, .seed = seed};
  r.stations = {{.offset_hz = OFFSET_HZ,
                 .snr_db = snr_db,
                 .text = QSO,
                 .wpm = wpm,
                 .start_s = 0.5,
                 .stop_s = 60.5}};
  return r;
}

// The speed read from a station's snapshots between from_s and to_s: the lowest and the highest.
struct SpeedRange {
  float low = 1e9f;
  float high = 0.0f;
  void take(const std::vector<DecoderSnapshot>& snapshots, double t, double from_s, double to_s) {
    if (t < from_s || t > to_s) return;
    for (const DecoderSnapshot& s : snapshots) {
      low = std::min(low, s.wpm);
      high = std::max(high, s.wpm);
    }
  }
};

// Weak keying: noise stretches a dit between the dits and the dahs now and then, or runs two
// dahs together. Neither may take the speed estimate away from the station's speed (these noise
// seeds halved it, then the call was lost).
class SteadyWeakStation : public testing::TestWithParam<std::uint64_t> {};

TEST_P(SteadyWeakStation, KeepsItsSpeedAndItsCallListed) {
  const BandRecording r = qso(3.0, GetParam());
  SpeedRange speed;
  const test::Heard heard = listen(
      r, [&](const std::vector<DecoderSnapshot>& s, double t) { speed.take(s, t, 10.0, 60.0); });
  EXPECT_GE(speed.low, 16.0f);
  EXPECT_LE(speed.high, 24.0f);
  EXPECT_TRUE(heard.calls.contains(CALL));
}

INSTANTIATE_TEST_SUITE_P(NoiseSeeds, SteadyWeakStation, testing::Values(31u, 43u));

// A sender that speeds up from 18 to 28 WPM in the middle of a QSO is followed within seconds,
// and its call is still read at the new speed.
TEST(SpeedChange, IsFollowedAndTheCallReadAtTheNewSpeed) {
  constexpr double CHANGE_S = 30.5;
  BandRecording r = qso(10.0, 2000, 18.0);
  r.stations[0].change_s = CHANGE_S;
  r.stations[0].wpm_after = 28.0;
  SpeedRange before;
  SpeedRange after;
  std::string at_change;
  const test::Heard heard = listen(r, [&](const std::vector<DecoderSnapshot>& s, double t) {
    before.take(s, t, 5.0, CHANGE_S);
    after.take(s, t, CHANGE_S + 5.0, 60.0);
    if (t <= CHANGE_S + 5.0 && !s.empty()) at_change = test::text_of(s[0].text);
  });
  EXPECT_GE(before.low, 16.5f);
  EXPECT_LE(before.high, 19.5f);
  EXPECT_GE(after.low, 25.0f);
  EXPECT_LE(after.high, 30.0f);
  ASSERT_EQ(heard.texts.size(), 1u);
  // What was sent from 5 s after the change to the stop, whole words from the first word gap on.
  const std::string sent = test::sent_text(r, 0);
  std::size_t from = 0;
  std::size_t to = 0;
  const test::Keying keying = test::recording_keying(r)[0];
  for (const test::SentCharacter& c : keying.sent) {
    if (c.due_s < CHANGE_S + 5.0) ++from;
    ++to;
  }
  from = sent.find(' ', from) + 1;
  to = sent.rfind(' ', to - 1);
  const std::string later = heard.texts.begin()->second.substr(at_change.size());
  EXPECT_NE(later.find(sent.substr(from, to - from)), std::string::npos) << later;
}

// --- The first character of a transmission ---

struct FirstCase {
  const char* name;
  const char* text;
};

// A decoder starts at a detection, every 100 ms, so most often in the middle of its station's
// first mark; wherever that falls, the first character decoded is the first one sent.
class FirstCharacter : public testing::TestWithParam<std::tuple<FirstCase, double>> {};

TEST_P(FirstCharacter, IsTheFirstOneSent) {
  const auto& [c, phase_s] = GetParam();
  BandRecording r{.sample_rate = 48000.0, .seconds = 4.0, .seed = 11};
  r.stations = {{.offset_hz = OFFSET_HZ, .snr_db = 10.0, .text = c.text, .start_s = 1.0 + phase_s}};
  const test::Heard heard = listen(r);
  ASSERT_EQ(heard.texts.size(), 1u);
  const std::string& text = heard.texts.begin()->second;
  const std::size_t first = text.find_first_not_of(' ');
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text[first], c.text[0]) << text;
}

INSTANTIATE_TEST_SUITE_P(
    DahsAndDits, FirstCharacter,
    testing::Combine(testing::Values(FirstCase{"C", "CQ DE QK4BLW"}, FirstCase{"O", "OK1ABC"},
                                     FirstCase{"T", "TEST DE QK4BLW"}, FirstCase{"W", "W6JX"},
                                     FirstCase{"E", "EA4BQ"}),
                     testing::Values(0.0, 0.02, 0.045, 0.07, 0.095)),
    [](const auto& test_info) {
      return std::string(std::get<0>(test_info.param).name) + "At" +
             std::to_string(static_cast<int>(std::get<1>(test_info.param) * 1000.0)) + "ms";
    });

// A carrier that is never keyed, there from the start or coming on later, weak or strong, is no
// character, although its decoder hears it come on.
struct CarrierCase {
  const char* name;
  double snr_db;
  double on_s;
};

class UnkeyedCarrier : public testing::TestWithParam<CarrierCase> {};

TEST_P(UnkeyedCarrier, DecodesNothing) {
  const CarrierCase& c = GetParam();
  BandRecording r{.sample_rate = 48000.0, .seconds = 15.0, .seed = 12};
  r.stations = {
      {.offset_hz = OFFSET_HZ, .snr_db = c.snr_db, .text = "", .start_s = c.on_s, .steady = true}};
  const test::Heard heard = listen(r);
  ASSERT_EQ(heard.texts.size(), 1u);
  EXPECT_EQ(heard.texts.begin()->second, "");
}

INSTANTIATE_TEST_SUITE_P(OnOrComingOn, UnkeyedCarrier,
                         testing::Values(CarrierCase{"FromTheStartAt10dB", 10.0, 0.0},
                                         CarrierCase{"FromTheStartAt30dB", 30.0, 0.0},
                                         CarrierCase{"ComingOnAt10dB", 10.0, 2.03},
                                         CarrierCase{"ComingOnAt30dB", 30.0, 2.03}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// --- The noise after a station's last character ---

class AfterTheStop : public testing::TestWithParam<double> {};

TEST_P(AfterTheStop, TheNoiseMakesNoCharacterForTenSeconds) {
  BandRecording r = qso(GetParam(), 7);
  r.stations[0].stop_s = 20.5;
  const test::Keying keying = test::recording_keying(r)[0];
  const double stopped_s = keying.marks.back().second;
  r.seconds = stopped_s + 10.5;
  // The word gap after the last character is due five dits after its last element.
  const double quiet_s = stopped_s + 5.0 * 1.2 / r.stations[0].wpm;
  std::string at_stop;
  const test::Heard heard = listen(r, [&](const std::vector<DecoderSnapshot>& s, double t) {
    if (t < quiet_s + 0.1 && !s.empty()) at_stop = test::text_of(s[0].text);
  });
  ASSERT_EQ(heard.texts.size(), 1u);
  const std::string text = heard.texts.begin()->second;
  ASSERT_GE(text.size(), at_stop.size());
  std::string after = text.substr(at_stop.size());
  std::erase_if(after, [](char c) { return c == ' ' || c == '>'; });
  EXPECT_EQ(after, "") << text;
  EXPECT_GT(at_stop.size(), 25u);  // the station was decoded while it keyed
}

INSTANTIATE_TEST_SUITE_P(SignalToNoise, AfterTheStop, testing::Values(-3.0, 0.0, 4.0, 10.0, 30.0));

// A mark must stand near the level of the station's recent marks, which fading moves: a fade of
// 15 dB in 2.5 s, again and again, is still followed.
TEST(FastDeepFading, TheStationIsStillRead) {
  BandRecording r = qso(20.0, 2000);
  r.seconds = 32.0;
  r.stations[0].stop_s = 30.0;
  r.stations[0].fade_db = 15.0;
  r.stations[0].fade_period_s = 5.0;
  const test::Heard heard = listen(r);
  ASSERT_EQ(heard.texts.size(), 1u);
  // From the second word on: the first is the decoder's first character's own matter.
  auto from_second_word = [](const std::string& text) { return text.substr(text.find(' ') + 1); };
  const std::string sent = from_second_word(test::sent_text(r, 0));
  const std::string text = from_second_word(heard.texts.begin()->second);
  EXPECT_LE(test::edit_distance(sent, text), 1u) << text;
  EXPECT_TRUE(heard.calls.contains(CALL));
}

}  // namespace
}  // namespace koral
