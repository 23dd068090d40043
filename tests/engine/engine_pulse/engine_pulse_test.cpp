/*
 * Runs a real engine thread against a sound server with two null sinks: the engine captures the
 * monitor of one and plays to the other. Control goes in through start commands, shared parameters
 * and the server's own stop, freeze, thaw and restart; results come back only through the engine
 * state, which the tests poll. No manual clock is passed, so the waits pass in real time. Each
 * stage waits for a published status before disturbing the server, because the engine reacts on
 * its own thread.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/engine.hpp"
#include "engine/engine_harness.hpp"
#include "support/pulse_server.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
using test::EngineRun;
using test::NullSink;
using test::PulseServer;
using testing::StartsWith;

// GoogleTest builds a new fixture for each test, so a server stopped or frozen in one test does
// not carry over into the next.
class EnginePulse : public testing::Test {
 protected:
  const NullSink iq{"koral_iq", "KoralIq", 2, 48000};
  const NullSink speaker{"koral_out", "KoralOut", 2, 48000};
  // Built from the two sinks, so it has to be declared after them: members are initialised in
  // declaration order.
  PulseServer server{{iq, speaker}};

  // A fatal failure here keeps the test body from running, so no engine is started without a
  // server.
  void SetUp() override { ASSERT_TRUE(server.ready()) << server.log(); }

  StartParams soundcard_start() const {
    return StartParams{.input_device = iq.monitor_description(),
                       .lo_hz = 7030000.0,
                       .sample_rate = 48000,
                       .source = Source::Soundcard};
  }
};

TEST_F(EnginePulse, ASoundCardIsReceivedStoppedAndWaitedFor) {
  EngineRun run({cmd::Start{soundcard_start()}}, {}, nullptr, speaker.description);
  ASSERT_TRUE(run.wait_for(
      [](const EngineState& e) { return e.status == "In ricezione" && e.waterfall_version > 0; }));
  EngineState s = run.snapshot();
  EXPECT_TRUE(s.audio_ok);
  EXPECT_FALSE(s.audio_error.has_value());
  EXPECT_EQ(s.source_label, "Scheda audio I/Q Monitor of KoralIq \u2013 48 kHz");
  EXPECT_EQ(s.sample_rate, 48000.0);
  EXPECT_EQ(s.centre_hz, 7030000.0);
  EXPECT_EQ(s.waterfall_width, 2048u);
  EXPECT_EQ(s.spectrum.size(), 2048u);
  // 48000 / 2048 = 23.4375 Hz per bin.
  EXPECT_EQ(s.hz_per_bin, 48000.0 / 2048.0);
  EXPECT_TRUE(s.receiving);

  // Processing off: the capture goes on, its blocks are thrown away.
  run.set_params([](EngineParams& p) { p.running = false; });
  ASSERT_TRUE(run.wait_for([](const EngineState& e) { return e.status == "Fermo"; }));
  // Read only after the status has changed: until the engine notices the parameter, it could still
  // add a row and upset the comparison below.
  const std::uint64_t rows = run.read([](const EngineState& e) { return e.waterfall_version; });
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(run.read([](const EngineState& e) { return e.waterfall_version; }), rows);
  run.set_params([](EngineParams& p) { p.running = true; });
  ASSERT_TRUE(run.wait_for([](const EngineState& e) { return e.status == "In ricezione"; }));

  // The sound system goes away: no more data.
  server.stop();
  ASSERT_TRUE(run.wait_for(
      [](const EngineState& e) { return e.status == "In attesa di dati dal ricevitore…"; }));
  EXPECT_FALSE(run.read([](const EngineState& e) { return e.receiving; }));
}

TEST_F(EnginePulse, TheAudioOutputIsReplacedOnRequest) {
  EngineRun run({}, {}, nullptr, speaker.description);
  ASSERT_TRUE(run.wait_for([](const EngineState& e) { return e.audio_ok; }));
  // A name no device has opens the default output.
  run.send(cmd::SetOutputDevice{"Nessuna scheda"});
  // Sent after the device change, so that reaching reception shows the change was taken too, given
  // that commands are handled in order.
  run.send(cmd::Start{test::demo_start()});
  ASSERT_TRUE(run.wait_for([](const EngineState& e) { return e.status == "In ricezione"; }));
  const EngineState s = run.snapshot();
  EXPECT_TRUE(s.audio_ok);
  EXPECT_FALSE(s.audio_error.has_value());
}

// True once `done` holds, false when `limit` passes first.
bool eventually(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One last look, for a condition that came true during the final sleep. The limit is checked
  // only between calls, so a call that blocks can outlast it.
  return done();
}

TEST_F(EnginePulse, AFrozenSoundServerNeverKeepsTheEngineFromEnding) {
  const struct {
    const char* name;
    bool frozen_at_start;
  } cases[] = {{"frozen under running streams", false},
               {"frozen before the engine opens anything", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The engine thread starts in the constructor of EngineRun, so this case must freeze the
    // server before that.
    if (c.frozen_at_start) server.freeze();
    auto run =
        std::make_unique<EngineRun>(std::vector<EngineCommand>{cmd::Start{soundcard_start()}},
                                    EngineOptions{}, nullptr, speaker.description);
    if (!c.frozen_at_start) {
      ASSERT_TRUE(run->wait_for(
          [](const EngineState& e) { return e.status == "In ricezione" && e.audio_ok; }));
      server.freeze();
      std::this_thread::sleep_for(300ms);  // the streams' threads now wait on the server
    }
    std::atomic<bool> ended{false};
    // finish() joins the engine thread and could block, so it runs on a thread of its own while
    // this one keeps the time.
    std::thread closing([&] {
      run->finish();
      ended = true;
    });
    // The server stays frozen all along: the end must not wait for it.
    EXPECT_TRUE(eventually([&] { return ended.load(); }, 30s));
    // Reached even when the expectation above fails, since that one is not fatal: closing must
    // still be joined before it is destroyed, and the next case uses the same server.
    server.thaw();
    closing.join();
    // The destructor calls finish() again, so it has to wait for closing to end; otherwise two
    // threads could be inside finish() at once.
    run.reset();
    // Once the server answers again, so does the audio layer (the calls it gave up have ended).
    EXPECT_TRUE(eventually([] { return audio_devices().ok(); }, 30s));
  }
}

TEST_F(EnginePulse, AfterTheSoundServerRestartsCaptureAndOutputComeBack) {
  EngineRun run({cmd::Start{soundcard_start()}}, {}, nullptr, speaker.description);
  ASSERT_TRUE(
      run.wait_for([](const EngineState& e) { return e.status == "In ricezione" && e.audio_ok; }));

  server.stop();
  // Both stopped streams are shown: the capture's as the engine's error, the output's as the
  // audio error.
  ASSERT_TRUE(run.wait_for([](const EngineState& e) {
    return e.error && e.error->rfind("Ingresso interrotto: ", 0) == 0;
  }));
  ASSERT_TRUE(run.wait_for([](const EngineState& e) {
    return !e.audio_ok && e.audio_error &&
           e.audio_error->rfind("Uscita audio interrotta: ", 0) == 0;
  }));
  // The source still counts as started while its capture is broken. No second start command
  // follows, so the recovery below is the engine's own doing.
  EXPECT_TRUE(run.read([](const EngineState& e) { return e.source_started; }));

  ASSERT_TRUE(server.restart()) << server.log();
  ASSERT_TRUE(run.wait_for([](const EngineState& e) {
    return !e.error && e.audio_ok && !e.audio_error && e.status == "In ricezione";
  }));
  // Blocks come again.
  const std::uint64_t rows = run.read([](const EngineState& e) { return e.waterfall_version; });
  // With rows at 40, this holds from 51 on: a single late row is not enough to pass.
  ASSERT_TRUE(run.wait_for([&](const EngineState& e) { return e.waterfall_version > rows + 10; }));
  EXPECT_TRUE(run.read([](const EngineState& e) { return e.receiving; }));
}

}  // namespace
}  // namespace koral
