// The engine on a machine short of memory: an allocation that fails inside a Start or inside a
// loop pass ends the source, never the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "engine/engine_harness.hpp"
#include "support/alloc/allocation_count.hpp"
#include "support/no_sound_server.hpp"
#include "support/temp_dir.hpp"

namespace koral {
namespace {

namespace fs = std::filesystem;
using test::EngineRun;

constexpr std::size_t LIMIT = 64 << 20;
constexpr const char* OUT_OF_MEMORY = "Errore interno del motore: memoria insufficiente";

class EngineAllocTest : public testing::Test {
 protected:
  test::NoSoundServer no_sound;
  test::TempDir dir;

  // The real clock: the failures come from the allocations, not from the time.
  static EngineOptions options(SourceFactory factory = open_source) {
    return EngineOptions{.calls_file = {}, .skip_calls = true, .open_source = std::move(factory)};
  }

  static void expect_the_next_start_works(EngineRun& run) {
    run.send(cmd::Start{test::demo_start()});
    ASSERT_TRUE(
        run.wait_for([](const EngineState& e) { return e.source_started && e.waterfall_version; }));
    const EngineState s = run.snapshot();
    EXPECT_FALSE(s.error.has_value());
    EXPECT_TRUE(s.source_started);
    EXPECT_EQ(s.waterfall_width, s.spectrum.size());
  }
};

TEST_F(EngineAllocTest, APipelineThatCannotBeAllocatedEndsTheStartOnly) {
  // At 2 MHz the waterfall ring alone takes 128 MiB.
  const fs::path wide = dir / "wide.wav";
  test::write_numbered_wav(wide, 2000000, 40000);
  EngineRun run({cmd::Start{test::demo_start()}}, options());
  ASSERT_TRUE(run.wait_for([](const EngineState& e) { return e.status == "In ricezione"; }));
  {
    test::AllocationLimit short_of_memory(LIMIT);
    run.send(cmd::Start{test::file_start(wide)});
    ASSERT_TRUE(run.wait_for([](const EngineState& e) { return e.error.has_value(); }));
  }
  const EngineState s = run.snapshot();
  EXPECT_EQ(s.error, OUT_OF_MEMORY);
  EXPECT_FALSE(s.source_started);
  EXPECT_FALSE(s.receiving);
  EXPECT_EQ(s.waterfall_width, 4096u);  // the ring of the source before
  expect_the_next_start_works(run);
}

TEST_F(EngineAllocTest, ABlockThatCannotBeProcessedEndsTheSourceAndFinalisesTheRecording) {
  // A live source whose blocks come from the test; it has no device behind it.
  IqSender feed = make_channel<IqBlock>().first;
  const SourceFactory fed = [&](const StartParams& p) -> Result<OpenedSource> {
    if (p.source != Source::Perseus) return open_source(p);
    auto [tx, rx] = make_channel<IqBlock>();
    feed = std::move(tx);
    return OpenedSource{
        .source = PerseusSource{.iq = std::move(rx),
                                .device = PerseusDevice(DynamicLibrary(), PerseusEntryPoints{},
                                                        96000, 7030000.0, -1)},
        .sample_rate = 96000.0,
        .centre_hz = 7030000.0,
        .description = "ricevitore di prova",
        .file_info = std::nullopt};
  };
  const fs::path recording = dir / "rec.wav";
  EngineRun run({cmd::Start{StartParams{.source = Source::Perseus}},
                 cmd::StartRecording{recording.string(), {}}},
                options(fed));
  ASSERT_TRUE(run.wait_for([](const EngineState& e) { return e.source_started; }));
  feed.send(IqBlock(960));
  ASSERT_TRUE(run.wait_for([](const EngineState& e) { return e.waterfall_version == 1; }));

  // A burst far larger than memory allows: its recorded bytes cannot be allocated.
  IqBlock burst(12'000'000);
  {
    test::AllocationLimit short_of_memory(LIMIT);
    feed.send(std::move(burst));
    ASSERT_TRUE(run.wait_for([](const EngineState& e) { return e.error.has_value(); }));
  }
  const EngineState s = run.snapshot();
  EXPECT_EQ(s.error, OUT_OF_MEMORY);
  EXPECT_FALSE(s.source_started);
  EXPECT_FALSE(s.recording.has_value());
  Result<OpenedWav> made = open_wav(recording, 0.0, false);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made->reader.total_frames, 960u);
  expect_the_next_start_works(run);
}

}  // namespace
}  // namespace koral
