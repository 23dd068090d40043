// One keyed station in white noise, through the real pipeline: what a person reading its decoded
// text sees, from its first character to the noise after its last one, and the speed the
// decoder reads while it keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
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
