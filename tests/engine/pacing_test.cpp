/*
 * Checks that block pacing, block sizing and live-block collection give exact results without
 * waiting in real time for the paced blocks. pace takes its time and its sleep from a FakeTime, so
 * a sleep moves the same clock that the next call reads. The live-block tests fill a channel
 * beforehand and drain it with short or zero waits.
 */
#include "engine/pacing.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "engine/active_source.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;

// A clock whose sleeps pass at once and are written down.
struct FakeTime {
  // An hour past the default MonoTime, so a start time left at its default cannot pass for the
  // present.
  MonoTime now = MonoTime{} + 1h;
  std::vector<MonoDuration> sleeps;

  // Both callbacks hold this, so the FakeTime must stay in place and outlive the clock made from
  // it.
  EngineClock clock() {
    return EngineClock{.now = [this] { return now; },
                       .sleep =
                           [this](MonoDuration d) {
                             sleeps.push_back(d);
                             now += d;
                           }};
  }
};

// 960 samples at 96 kHz last 10 ms. The second block is due at 20 ms and the clock stands at 14
// ms, which leaves 6 ms to sleep.
TEST(Pace, SleepsUntilTheSamplesAreDue) {
  FakeTime time;
  PacingClock clock{.rate = 96000.0};
  restart_clock(clock, time.now);
  pace(clock, 960, time.clock());
  time.now += 4ms;  // processing took 4 ms
  pace(clock, 960, time.clock());
  ASSERT_EQ(time.sleeps.size(), 2u);
  EXPECT_EQ(time.sleeps[0], 10ms);
  EXPECT_EQ(time.sleeps[1], 6ms);
  EXPECT_EQ(clock.samples, 1920u);
}

// The second block is due 20 ms after the start. A 500 ms stall puts the clock at 510 ms, a lag of
// 490 ms; a 2010 ms stall makes the lag 2000 ms and restarts the count at zero.
TEST(Pace, ALagOfHalfASecondIsMadeUpButMoreRestartsTheClock) {
  struct Case {
    const char* name;
    MonoDuration stall;  // the engine was held up this long after the first block
    std::uint64_t samples_after;
    bool restarted;
  };
  const Case cases[] = {
      // Less than 0.5 s late is caught up, block by block without sleeping.
      {"just_under_half_a_second_late", 500ms, 1920, false},
      {"two_seconds_blocked", 2010ms, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTime time;
    PacingClock clock{.rate = 96000.0};
    restart_clock(clock, time.now);
    pace(clock, 960, time.clock());
    time.now += c.stall;
    const MonoTime before = time.now;
    pace(clock, 960, time.clock());
    EXPECT_EQ(time.sleeps.size(), 1u);  // no sleep for the late block
    EXPECT_EQ(clock.samples, c.samples_after);
    EXPECT_EQ(clock.start == before, c.restarted);
    if (c.restarted) {
      // From the fresh start the source runs at real-time speed again.
      pace(clock, 960, time.clock());
      ASSERT_EQ(time.sleeps.size(), 2u);
      EXPECT_EQ(time.sleeps[1], 10ms);
    }
  }
}

TEST(BlockLength, IsAHundredthOfTheRateAndNeverNothing) {
  const std::pair<double, std::size_t> cases[] = {{96000, 960},   {48000, 480},   {125000, 1250},
                                                  {192000, 1920}, {250000, 2500}, {44100.7, 441},
                                                  {50, 1},        {0, 1}};
  for (const auto& [rate, n] : cases) EXPECT_EQ(block_length(rate), n) << rate;
}

IqBlock block_of(std::size_t n, float value) { return IqBlock(n, IqSample(value, 0.0f)); }

// A bite ends with the block that takes it past 20 blocks: 21 * 960 = 20160. The last 8 of the 50
// blocks make up 7680.
TEST(LiveBlock, ABacklogIsTakenInBitesOfALittleOverTwentyBlocks) {
  auto [tx, rx] = make_channel<IqBlock>();
  for (int i = 0; i < 50; ++i) tx.send(block_of(960, static_cast<float>(i)));
  std::vector<std::size_t> bites;
  while (auto block = take_live_block(rx, 960, 0ms)) {
    bites.push_back(block->size());
    if (bites.size() == 1) {
      // The blocks follow each other in order.
      EXPECT_EQ(block->front().real(), 0.0f);
      EXPECT_EQ(block->back().real(), 20.0f);
    }
  }
  EXPECT_EQ(bites, (std::vector<std::size_t>{20160, 20160, 7680}));
}

// 30000 samples already exceed the bite, so the block is neither split nor joined with the next
// one.
TEST(LiveBlock, ABlockBeyondTheBiteIsTakenAlone) {
  auto [tx, rx] = make_channel<IqBlock>();
  tx.send(block_of(30000, 1.0f));
  tx.send(block_of(960, 2.0f));
  EXPECT_EQ(take_live_block(rx, 960, 0ms)->size(), 30000u);
  EXPECT_EQ(take_live_block(rx, 960, 0ms)->size(), 960u);
}

TEST(LiveBlock, NothingComesWhenTheChannelIsSilentOrClosed) {
  auto [tx, rx] = make_channel<IqBlock>();
  EXPECT_FALSE(take_live_block(rx, 960, 5ms).has_value());
  tx.release();
  EXPECT_FALSE(take_live_block(rx, 960, 5ms).has_value());
}

}  // namespace
}  // namespace koral
