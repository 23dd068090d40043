/*
 * Pins down the rules behind the call windows: the order of the call list, how typed text becomes
 * a frequency in kHz, and what tuning to it changes. The sort and the parser are called directly
 * on plain values. The tuning tests go through a BareApp, so one call can be followed from the
 * text, through the settings and the view, to the parameters pushed to the engine. Within a test
 * the app keeps its state from one tune to the next.
 */
#include "ui/call_windows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bare_app.hpp"

namespace koral {
namespace {

CallEntry entry(const char* call, double freq_hz, const char* utc) {
  return CallEntry{.call = call, .freq_hz = freq_hz, .utc = utc};
}

std::vector<std::string> calls_of(const std::vector<CallEntry>& list) {
  std::vector<std::string> out;
  for (const CallEntry& e : list) out.push_back(e.call);
  return out;
}

TEST(CallListOrder, FrequencyUtcAndCallWithEqualEntriesInPublishedOrder) {
  // As the engine publishes them: by frequency.
  const std::vector<CallEntry> published = {
      entry("OK1AA", 7001000.0, "0001"), entry("DL2BB", 7002000.0, "2359"),
      entry("I1ABC", 7003000.0, "1200"), entry("F5XY", 7004000.0, "2359"),
      entry("DL2B", 7005000.0, "1200"),
  };
  struct Case {
    std::uint64_t column;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {SORT_BY_FREQUENCY, {"OK1AA", "DL2BB", "I1ABC", "F5XY", "DL2B"}},
      // Latest first, 2359 before 0001; equal times keep their frequency order.
      {SORT_BY_UTC, {"DL2BB", "F5XY", "I1ABC", "DL2B", "OK1AA"}},
      // Byte order: a prefix before the longer call.
      {SORT_BY_CALL, {"DL2B", "DL2BB", "F5XY", "I1ABC", "OK1AA"}},
      {7, {"OK1AA", "DL2BB", "I1ABC", "F5XY", "DL2B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    std::vector<CallEntry> list = published;
    // Starts from descending frequency, so a sort that left the list alone for the unknown column
    // 7 would fail.
    std::reverse(list.begin(), list.end());
    if (c.column == SORT_BY_UTC) list = published;  // stability shows only from the engine's order
    sort_calls_for_list(list, c.column);
    EXPECT_EQ(calls_of(list), c.expected);
  }
}

// NaN compares false with every number, so a plain less-than gives a standard sort no valid order.
// The two real frequencies come first, ascending, and the two NaN entries keep their order, A
// before C.
TEST(CallListOrder, ANotANumberFrequencyGoesLastWithoutBreakingTheOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<CallEntry> list = {entry("A", nan, "0000"), entry("B", 7002000.0, "0000"),
                                 entry("C", nan, "0000"), entry("D", 7001000.0, "0000")};
  sort_calls_for_list(list, SORT_BY_FREQUENCY);
  EXPECT_EQ(calls_of(list), (std::vector<std::string>{"D", "B", "A", "C"}));
}

// Spaces go and the comma becomes a dot before the whole text has to read as one number: "7 030,5"
// turns into 7030.5, while a unit after the digits rejects it.
TEST(TuneText, SpacesGroupDigitsAndACommaIsTheDecimalMark) {
  struct Case {
    const char* text;
    std::optional<double> khz;
  };
  const Case cases[] = {
      {"7 030,5", 7030.5},
      {"7.030,5", std::nullopt},  // becomes 7.030.5
      {"  7030.25\n", 7030.25},
      {"7030", 7030.0},
      {"+7030", 7030.0},
      {"7030.", 7030.0},
      {",5", 0.5},
      {"1e3", 1000.0},
      {"7030\t5", std::nullopt},  // other white space inside stays
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"kHz", std::nullopt},
      {"7030 kHz", std::nullopt},
      {"--7030", std::nullopt},
      {"0x1C", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_tune_khz(c.text), c.khz);
  }
}

class TuneBox : public testing::Test {
 protected:
  test::BareApp b;
  // 96 kHz around 7030 kHz; the view 9000 Hz wide around 7024.18 kHz.
  const FrameInputs frame = FrameInputs::of(96000.0, 7030000.0, 600.0f);

  TuneBox() {
    // Replaces the zoom that BareApp copies from the settings: 600 points at 15 Hz each make the
    // 9000 Hz.
    b.app.view.view_hz_per_px = 15.0;
    b.app.view.view_center_hz = 7024180.0;
  }

  TuneResult tune(const char* text) {
    b.app.call_windows.tune_text = text;
    return tune_from_text(b.app, frame);
  }
};

TEST_F(TuneBox, TunesInsideTheBandAndCentresTheViewOnIt) {
  // Inside the view's inner 90 %, which alone would leave the view where it is.
  EXPECT_EQ(tune("7 025,5"), TuneResult::Tuned);
  EXPECT_EQ(b.app.settings.rx_hz, 7025500.0);
  EXPECT_EQ(b.app.view.view_center_hz, 7025500.0);
  // params() pushes before it reads, so this shows the new frequency getting beyond the settings.
  EXPECT_EQ(b.params().rx_hz, 7025500.0);
  EXPECT_EQ(b.app.status_line, "");
}

// The band is 7030 kHz plus or minus 48 kHz, so 6982 and 7078 are both accepted, and 7078,000001
// is 0.001 Hz too high. The refused text leaves the 6982 kHz tuned just before.
TEST_F(TuneBox, TheHalfSpanEdgeIsInsideAndAHairBeyondIsNot) {
  EXPECT_EQ(tune("7078"), TuneResult::Tuned);
  EXPECT_EQ(b.app.settings.rx_hz, 7078000.0);
  EXPECT_EQ(tune("6982"), TuneResult::Tuned);
  EXPECT_EQ(b.app.settings.rx_hz, 6982000.0);
  EXPECT_EQ(tune("7078,000001"), TuneResult::OutOfBand);
  EXPECT_EQ(b.app.status_line, "Frequenza fuori dalla banda ricevuta");
  EXPECT_EQ(b.app.settings.rx_hz, 6982000.0);
}

TEST_F(TuneBox, TextThatIsNoNumberChangesNothing) {
  const EngineParams before = b.params();
  EXPECT_EQ(tune("7.030,5"), TuneResult::Ignored);
  EXPECT_EQ(tune("nan"), TuneResult::OutOfBand);  // a number, just never inside the band
  // An out-of-band result leaves its message here; without the clearing, the empty status line
  // expected below would not hold.
  b.app.status_line.clear();
  EXPECT_EQ(tune("abc"), TuneResult::Ignored);
  EXPECT_EQ(b.app.settings.rx_hz, 7024180.0);
  EXPECT_EQ(b.app.view.view_center_hz, 7024180.0);
  EXPECT_EQ(b.app.status_line, "");
  EXPECT_EQ(b.params().rx_hz, before.rx_hz);
}

}  // namespace
}  // namespace koral
