/*
 * Tests how the receiver moves between amateur bands: which band a centre belongs to, what a
 * change does to settings, view and engine, and when a change is offered. The tests call the
 * functions on a BareApp and read back the commands queued for the engine. The expected centres
 * lie 0.4 of the slice's width above the band's start, as in 14000000 + 0.4 × 192000 = 14076800.
 */
#include "ui/bands.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "bare_app.hpp"
#include "ui/keys.hpp"
#include "ui/toolbar.hpp"

namespace koral {
namespace {

// A band reaches up to the start of the next, gaps included: 27999999 Hz is still band 7, and
// 28000000 Hz is band 8. The last band has no upper end here, so 30 MHz stays in it.
TEST(CurrentBand, FollowsTheBandStartsAndCountsEverythingBelow80mAs160m) {
  const struct {
    double centre;
    std::size_t band;
  } cases[] = {{7030000.0, 2},  {3499999.0, 0},  {3500000.0, 1},  {100000.0, 0},
               {30000000.0, 8}, {28000000.0, 8}, {27999999.0, 7}, {14076800.0, 4}};
  for (const auto& c : cases) EXPECT_EQ(current_band(c.centre), c.band) << c.centre;
}

TEST(ChangeBand, MovesTheCentreTheReceiveFrequencyAndTheView) {
  test::BareApp b;
  b.app.settings.rx_hz = 7024180.0;
  b.app.view.view_center_hz = 7000000.0;
  change_band(b.app, 4, 192000.0, 7030000.0);  // "20 m"
  EXPECT_EQ(b.app.settings.lo_hz, 14076800.0);
  // The receive frequency keeps its offset from the centre: 7024180 - 7030000 = -5820 Hz, which
  // gives 14070980 Hz on the new band.
  EXPECT_EQ(b.app.settings.rx_hz, 7024180.0 - 7030000.0 + 14076800.0);
  EXPECT_EQ(b.app.view.view_center_hz, b.app.settings.rx_hz);
  EXPECT_EQ(b.app.status_line, "Banda 20 m");
  EXPECT_EQ(b.params().rx_hz, b.app.settings.rx_hz);
  const std::vector<EngineCommand> sent = b.commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::get<cmd::SetCenter>(sent[0]).hz, 14076800.0);
  // A retune counts in starts_sent just as a start does, although the command is SetCenter.
  EXPECT_EQ(b.app.engine.starts_sent, 1u);
}

// A second change before the engine has taken the first: the frame still shows the slice being
// left, so the band and the offset are taken from the centre last asked for.
TEST(ChangeBand, TwoChangesWithinOneEnginePassStartFromTheCentreLastAskedFor) {
  struct Case {
    const char* name;
    std::function<void(App&, const FrameInputs&)> change;
    double first_hz, second_hz;  // the two centres asked for
  };
  const auto keys = [](bool up) {
    return [up](App& app, const FrameInputs& frame) {
      const ShortcutKeys k{.page_up = up, .page_down = !up, .ctrl = true};
      apply_shortcut_keys(app, k, {}, frame, frame.starts_taken, frame.source_started);
    };
  };
  // Advances with each call of the box's change, so the two calls choose 6 and then 5.
  int box_choice = 0;
  const std::size_t box_bands[] = {6, 5};  // "15 m", then "17 m"
  const Case cases[] = {
      {"Ctrl+PgSu twice", keys(true), 10138400.0, 14038400.0},
      {"Ctrl+PgGiù twice", keys(false), 3538400.0, 1848400.0},
      {"the band box twice",
       [&](App& app, const FrameInputs& frame) {
         apply_toolbar(app, ToolbarActions{.band = box_bands[box_choice++]}, frame);
       },
       21038400.0, 18106400.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::BareApp b;
    b.app.settings.source = Source::Perseus;
    b.app.settings.lo_hz = 7038400.0;
    b.app.settings.rx_hz = 7024180.0;
    // The frame stays at 7038400 Hz for both changes. If the second one started from it, Ctrl+PgSu
    // would ask for 10138400 Hz again instead of 14038400 Hz, and the offset of -14220 Hz would be
    // lost.
    FrameInputs frame = FrameInputs::of(96000.0, 7038400.0, 600.0f);
    frame.source_started = true;
    c.change(b.app, frame);
    c.change(b.app, frame);  // the engine's state has not moved
    EXPECT_EQ(b.app.settings.lo_hz, c.second_hz);
    EXPECT_EQ(b.app.settings.rx_hz, c.second_hz - 14220.0);
    std::vector<double> asked;
    for (const EngineCommand& command : b.commands()) {
      asked.push_back(std::get<cmd::SetCenter>(command).hz);
    }
    EXPECT_EQ(asked, (std::vector<double>{c.first_hz, c.second_hz}));
  }
}

TEST(ChangeBand, NeverPutsTheSliceBelowZeroAndIgnoresABandBeyondTheTable) {
  test::BareApp b;
  // 0.4 of a 20 MHz slice above the 160 m start would put its lower edge below zero, so the centre
  // is raised to half the width, 10 MHz.
  change_band(b.app, 0, 20e6, 7030000.0);
  EXPECT_EQ(b.app.settings.lo_hz, 10000000.0);
  change_band(b.app, 9, 96000.0, 10000000.0);
  EXPECT_EQ(b.app.settings.lo_hz, 10000000.0);
  EXPECT_EQ(b.commands().size(), 1u);
}

// The target is 500 Hz above the band's start or the slice's lower edge, whichever is higher. With
// a centre of 7058000 Hz and a width of 96000 Hz the edge is 7010000 Hz, hence 7010500. Outside
// every band of the plan, the frequency stays as it was.
TEST(GoToBandStart, TunesJustAboveTheStartOfTheBandThatHoldsTheReceiveFrequency) {
  const struct {
    const char* name;
    std::uint64_t plan;
    double rx;
    double centre;
    double expected;
  } cases[] = {
      {"region 1", 0, 7024180.0, 7030000.0, 7000500.0},
      {"the slice starts above the band", 0, 7024180.0, 7058000.0, 7010500.0},
      {"between bands", 0, 7250000.0, 7250000.0, 7250000.0},
      {"region 2 goes to 7300 kHz", 1, 7250000.0, 7250000.0, 7202000.0 + 500.0},
      {"a plan value beyond the three is region 1", 7, 7250000.0, 7250000.0, 7250000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::BareApp b;
    b.app.settings.band_plan = c.plan;
    b.app.settings.rx_hz = c.rx;
    b.app.view.view_center_hz = c.rx;
    go_to_band_start(b.app, FrameInputs::of(96000.0, c.centre, 600.0f));
    EXPECT_EQ(b.app.settings.rx_hz, c.expected);
  }
}

TEST(BandChangeOffer, OnlyWhileTheEnginePlaysThePerseusItWasLastAskedFor) {
  test::BareApp b;
  EXPECT_EQ(band_change_offer(b.app, 0, true), BandChange::FixedCentre);
  b.app.settings.source = Source::Perseus;
  EXPECT_EQ(band_change_offer(b.app, 0, true), BandChange::Available);
  EXPECT_EQ(band_change_offer(b.app, 0, false), BandChange::PerseusNotRunning);
  b.app.engine.last_start_sent = b.app.engine.starts_sent = 3;
  EXPECT_EQ(band_change_offer(b.app, 2, true), BandChange::PerseusNotRunning);  // a Start on its way
  // The engine's count is compared with last_start_sent, not with starts_sent: 3 taken is enough
  // although 4 were sent.
  b.app.engine.starts_sent = 4;  // a retune on its way changes nothing
  EXPECT_EQ(band_change_offer(b.app, 3, true), BandChange::Available);
  // A file being played has a fixed centre, even with Perseus still chosen in the settings.
  b.app.playing_file = "/tmp/x.wav";
  EXPECT_EQ(band_change_offer(b.app, 4, true), BandChange::FixedCentre);
}

}  // namespace
}  // namespace koral
