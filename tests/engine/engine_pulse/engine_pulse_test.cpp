/*
 * Runs the engine against a PulseServer with two null sinks: the monitor of one is captured as the
 * I/Q source, the other takes the audio output. Each test starts an EngineRun without a manual
 * clock, polls the shared state until a status or flag comes about, then checks a copied snapshot.
 * Nothing counts blocks here, so the order of steps rests on those waits.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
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

class EnginePulse : public testing::Test {
 protected:
  const NullSink iq{"koral_iq", "KoralIq", 2, 48000};
  const NullSink speaker{"koral_out", "KoralOut", 2, 48000};
  // Declared after the two sinks because members are built in declaration order and this one is
  // built from both.
  PulseServer server{{iq, speaker}};

  // A fatal failure here makes GoogleTest skip the test body, so no engine starts against a server
  // that is not ready.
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
  // Asking for a row as well as the status means the snapshot below is taken after signal has been
  // drawn.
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
  EXPECT_EQ(s.hz_per_bin, 48000.0 / 2048.0);
  EXPECT_TRUE(s.receiving);

  // Processing off: the capture goes on, its blocks are thrown away.
  run.set_params([](EngineParams& p) { p.running = false; });
  ASSERT_TRUE(run.wait_for([](const EngineState& e) { return e.status == "Fermo"; }));
  // Read only once the status shows the stop, so a row drawn before the switch took effect cannot
  // upset the comparison.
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
  // Waits for the first output to open, so that the command below replaces a working one.
  ASSERT_TRUE(run.wait_for([](const EngineState& e) { return e.audio_ok; }));
  // A name no device has opens the default output.
  run.send(cmd::SetOutputDevice{"Nessuna scheda"});
  run.send(cmd::Start{test::demo_start()});
  ASSERT_TRUE(run.wait_for([](const EngineState& e) { return e.status == "In ricezione"; }));
  const EngineState s = run.snapshot();
  EXPECT_TRUE(s.audio_ok);
  EXPECT_FALSE(s.audio_error.has_value());
}

}  // namespace
}  // namespace koral
