#include "engine/engine.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine_harness.hpp"
#include "engine/pipeline.hpp"
#include "engine/pipeline_signals.hpp"
#include "perseus/perseus.hpp"
#include "platform/utc.hpp"
#include "support/fake_perseus/fake_perseus.hpp"
#include "support/in_child.hpp"
#include "support/no_sound_server.hpp"
#include "support/temp_dir.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
using test::EngineRun;
using test::ManualClock;
using testing::StartsWith;

namespace fs = std::filesystem;

// Engines of this file run without a sound server: no audio, and nothing of the user's setup.
class EngineTest : public testing::Test {
 protected:
  test::NoSoundServer no_sound;
  test::TempDir dir;
  std::shared_ptr<ManualClock> clock = ManualClock::make();

  // A callsigns.json with two entries heard just now.
  fs::path calls_file() {
    const auto now = static_cast<std::int64_t>(unix_now());
    const std::vector<CallEntry> entries = {{.call = "IK2XYZ",
                                             .freq_hz = 7025000.0,
                                             .utc = "0700",
                                             .last_seen = now,
                                             .utc_set_at = now},
                                            {.call = "DL1ABC",
                                             .freq_hz = 7010000.0,
                                             .utc = "0701",
                                             .last_seen = now,
                                             .utc_set_at = now}};
    const fs::path file = dir / "callsigns.json";
    save_calls(file, entries);
    return file;
  }

  static std::vector<std::string> call_names(const EngineState& s) {
    std::vector<std::string> names;
    for (const CallEntry& e : s.calls) names.push_back(e.call);
    return names;
  }

  EngineOptions options(fs::path calls = {}, SourceFactory factory = open_source) {
    return test::manual_options(clock, std::move(calls), std::move(factory));
  }

  // A file of numbered frames at 96 kHz.
  fs::path numbered_file(std::uint64_t frames) {
    const fs::path file = dir / "played.wav";
    test::write_numbered_wav(file, 96000, frames);
    return file;
  }

  // The file played from its start with a recording running, after the controls; the engine
  // waits for the first block.
  std::unique_ptr<EngineRun> play_recorded(const fs::path& file, const fs::path& recording,
                                           const std::vector<EngineCommand>& controls = {}) {
    std::vector<EngineCommand> queued = {cmd::Start{test::file_start(file)},
                                         cmd::StartRecording{recording.string(), {}}};
    queued.insert(queued.end(), controls.begin(), controls.end());
    auto run = std::make_unique<EngineRun>(std::move(queued), options(), clock);
    EXPECT_TRUE(clock->settle());
    return run;
  }

  static std::uint64_t rows(EngineRun& run) {
    return run.read([](const EngineState& e) { return e.waterfall_version; });
  }
};

TEST_F(EngineTest, WithoutASoundServerTheEngineRunsSilentAndSaysWhy) {
  EngineRun run({}, options(), clock);
  ASSERT_TRUE(clock->settle());
  const EngineState s = run.snapshot();
  EXPECT_FALSE(s.audio_ok);
  ASSERT_TRUE(s.audio_error.has_value());
  EXPECT_FALSE(s.audio_error->empty());
  EXPECT_EQ(s.status, "Fermo");

  // Another output is asked for: the state tells how that went, whatever it said before.
  run.state().with([](EngineState& e) {
    e.audio_ok = true;
    e.audio_error.reset();
  });
  run.send(cmd::SetOutputDevice{"Altoparlanti"});
  ASSERT_TRUE(clock->step(30ms));
  const EngineState after = run.snapshot();
  EXPECT_FALSE(after.audio_ok);
  EXPECT_EQ(after.audio_error, s.audio_error);
}

TEST_F(EngineTest, TheCallListShowsFromTheFirstFullPublicationUnlessItWasNotToBeRead) {
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "screenshot mode" : "normal");
    clock = ManualClock::make();
    EngineOptions o = options(calls_file());
    o.skip_calls = skip;
    EngineRun run({cmd::Start{test::demo_start()}}, std::move(o), clock);
    ASSERT_TRUE(clock->settle());
    // Before the first full publication the list is empty whatever the file holds, and the
    // state says so.
    EXPECT_TRUE(run.read([](const EngineState& e) { return e.calls.empty(); }));
    EXPECT_FALSE(run.read([](const EngineState& e) { return e.calls_published; }));
    ASSERT_TRUE(clock->step(100ms));
    const EngineState s = run.snapshot();
    EXPECT_TRUE(s.calls_published);
    const std::vector<std::string> expected =
        skip ? std::vector<std::string>{} : std::vector<std::string>{"DL1ABC", "IK2XYZ"};
    EXPECT_EQ(call_names(s), expected);
  }
}

TEST_F(EngineTest, DemonstrationStartsWithUnpacedHistory) {
  struct Case {
    const char* name;
    float preroll_s;
    MonoDuration auto_step;  // how far each reading of the clock moves it
    const char* status_after_preroll;
  };
  const Case cases[] = {
      // The time stands still: no full publication, yet the snapshots come with the last
      // pre-roll block.
      {"no_time_passes", 12.0f, 0ms, "Fermo"},
      // Full publications come every 100 ms of (fast) time during the pre-roll.
      {"time_passes", 3.0f, 1ms, "Preparazione…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock = ManualClock::make();
    clock->set_auto_step(c.auto_step);
    EngineRun run({cmd::Start{test::demo_start(c.preroll_s)}}, options(), clock);
    ASSERT_TRUE(clock->settle());  // the pre-roll is done, the first paced block is waiting
    clock->set_auto_step(0ms);
    EngineState s = run.snapshot();
    // Blocks of 960, one row each: 1200 for the 12 s the user interface asks for.
    const auto blocks = static_cast<std::uint64_t>(c.preroll_s * 100);
    EXPECT_EQ(s.waterfall_version, blocks);
    EXPECT_EQ(s.status, c.status_after_preroll);
    EXPECT_FALSE(s.decoders.empty());
    EXPECT_TRUE(s.receiving);
    EXPECT_EQ(s.source_label, "Banda dimostrativa 40 m");
    std::uint64_t newest_id = 0;
    for (const DecoderSnapshot& d : s.decoders) newest_id = std::max(newest_id, d.id);

    // Paced from a fresh clock: 100 ms bring ten blocks and a full publication.
    ASSERT_TRUE(clock->step(100ms));
    s = run.snapshot();
    EXPECT_EQ(s.waterfall_version, blocks + 10);
    EXPECT_EQ(s.status, "In ricezione");

    // File controls do not apply to the demonstration; ClearLabels drops every decoder, so
    // the next publication shows none of the old ones.
    run.send(cmd::Pause{true});
    run.send(cmd::Seek{0.5});
    run.send(cmd::ClearLabels{});
    ASSERT_TRUE(clock->step(10ms));  // the block it was waiting for, then the commands
    ASSERT_TRUE(clock->step(100ms));
    s = run.snapshot();
    EXPECT_EQ(s.waterfall_version, blocks + 21);
    for (const DecoderSnapshot& d : s.decoders) EXPECT_GT(d.id, newest_id);
  }
}

TEST_F(EngineTest, AFileOfAThousandFramesPlaysAsBlocksOf960And40ThenEnds) {
  const fs::path file = numbered_file(1000);
  const fs::path recording = dir / "rec.wav";
  const std::unique_ptr<EngineRun> played = play_recorded(file, recording);
  EngineRun& run = *played;
  ASSERT_TRUE(clock->step(10ms));
  EXPECT_EQ(rows(run), 1u);
  ASSERT_TRUE(clock->step(10ms));  // 40 frames make no row of 960
  EXPECT_EQ(rows(run), 1u);
  ASSERT_TRUE(clock->step(10ms));  // nothing left
  EngineState s = run.snapshot();
  EXPECT_EQ(s.status, "Riproduzione terminata");
  ASSERT_TRUE(s.file_info.has_value());
  EXPECT_EQ(s.file_info->progress, 1.0);
  EXPECT_TRUE(s.file_info->paused);
  EXPECT_TRUE(s.source_started);

  // The pipeline stays: a recording can still start, though no block comes any more.
  const fs::path after = dir / "after.wav";
  run.send(cmd::StartRecording{after.string(), {}});
  ASSERT_TRUE(clock->step(30ms));
  EXPECT_TRUE(fs::exists(after));
  run.finish();
  EXPECT_EQ(test::recorded_runs(file, recording), "0-999");
  EXPECT_EQ(test::recorded_runs(file, after), "");
}

TEST_F(EngineTest, AFileCutShortWhileItPlaysSaysItEndedEarly) {
  const fs::path file = numbered_file(96000);
  const fs::path recording = dir / "rec.wav";
  const std::unique_ptr<EngineRun> played = play_recorded(file, recording);
  EngineRun& run = *played;
  // Another program cuts the file after 24500 frames and half of the next one.
  const std::uint64_t data = open_wav(file, 0.0, false).value().reader.data_offset;
  fs::resize_file(file, data + 24500 * 6 + 3);
  for (int block = 0; block < 40; ++block) ASSERT_TRUE(clock->step(10ms));
  const EngineState s = run.snapshot();
  EXPECT_EQ(s.status, "Riproduzione terminata: il file finisce prima del previsto");
  ASSERT_TRUE(s.file_info.has_value());
  EXPECT_DOUBLE_EQ(s.file_info->progress, 24500.0 / 96000.0);  // where it ended
  EXPECT_TRUE(s.file_info->paused);
  run.finish();
  // Every whole frame that was there was played, up to the cut.
  EXPECT_EQ(test::recorded_runs(file, recording), "0-24499");
}

TEST_F(EngineTest, ALoopingFileGoesOnWithItsFirstFramesInTheSameBlock) {
  const fs::path file = numbered_file(1000);
  const fs::path recording = dir / "rec.wav";
  const std::unique_ptr<EngineRun> played = play_recorded(file, recording, {cmd::Loop{true}});
  EngineRun& run = *played;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(clock->step(10ms));
  EXPECT_EQ(rows(run), 3u);
  run.finish();  // takes the block it was waiting for
  // 960 | 40 + 920 | 80 + 880 | 120 + 840
  EXPECT_EQ(test::recorded_runs(file, recording), "0-999 0-999 0-999 0-839");
}

TEST_F(EngineTest, FileControlsQueuedWithTheStartActBeforeTheFirstBlock) {
  const fs::path file = numbered_file(100000);
  struct Case {
    const char* name;
    std::vector<EngineCommand> controls;
    bool swapped;
    std::string runs;  // two blocks: the one stepped to and the one taken at the end
  };
  const Case cases[] = {
      {"seek_half", {cmd::Seek{0.5}}, false, "50000-51919"},
      {"seek_beyond_the_end", {cmd::Seek{1.5}}, false, ""},
      {"seek_before_the_start", {cmd::Seek{0.5}, cmd::Seek{-1.0}}, false, "0-1919"},
      {"seek_nan", {cmd::Seek{0.5}, cmd::Seek{std::nan("")}}, false, "0-1919"},
      {"swap", {cmd::SwapIq{true}}, true, "0-1919"},
      {"pause_then_seek",
       {cmd::Pause{true}, cmd::Seek{0.25}, cmd::Pause{false}},
       false,
       "25000-26919"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock = ManualClock::make();
    const fs::path recording = dir / (std::string(c.name) + ".wav");
    const std::unique_ptr<EngineRun> played = play_recorded(file, recording, c.controls);
    EngineRun& run = *played;
    ASSERT_TRUE(clock->step(10ms));
    if (c.runs.empty()) {
      EXPECT_EQ(run.read([](const EngineState& e) { return e.status; }), "Riproduzione terminata");
    }
    run.finish();
    EXPECT_EQ(test::recorded_runs(file, recording, c.swapped), c.runs);
  }
}

TEST_F(EngineTest, FullPublicationsShowWhereTheFilePlaysAndItsRecordingClock) {
  const fs::path file = dir / "qtr.wav";
  test::write_numbered_wav(file, 8000, 800000, {{"QTR", "2024-03-05 07:08:09"}});
  EngineRun run(
      {cmd::Start{test::file_start(file)}, cmd::Seek{0.9}, cmd::Loop{true}, cmd::SwapIq{true}},
      options(), clock);
  ASSERT_TRUE(clock->settle());
  ASSERT_TRUE(clock->step(100ms));  // the first block comes with a full publication
  const EngineState s = run.snapshot();
  ASSERT_TRUE(s.file_info.has_value());
  EXPECT_EQ(s.file_info->progress, 720080.0 / 800000.0);
  EXPECT_EQ(s.file_info->clock_text, "07:09:39 UTC");  // 90 s into the file
  EXPECT_TRUE(s.file_info->looping);
  EXPECT_TRUE(s.file_info->iq_swap);
  EXPECT_FALSE(s.file_info->paused);
  EXPECT_EQ(s.file_info->sample_rate, 8000u);
  EXPECT_EQ(s.file_info->duration_s, 100.0);
  EXPECT_EQ(s.waterfall_width, 256u);
  EXPECT_EQ(s.source_label, "File qtr.wav (senza QRG: uso la frequenza LO)");
}

// A played file of noise and one keyed carrier 500 Hz above its centre.
fs::path carrier_file(const fs::path& path, std::size_t frames) {
  std::vector<IqSample> x = test::noise(frames, 0.01, 7);
  test::add(x, test::keyed_tone(96000, 500.0, 0.1, "TEST DE IK2XYZ", 22, frames));
  Result<WavWriter> created = create_wav(path, 96000, {{"QRG", "7030000"}});
  EXPECT_TRUE(created.ok());
  std::optional<WavWriter> writer = std::move(created).value();
  write_wav_frames(writer, RecordingSpec{path.string(), {}, 96000}, x);
  EXPECT_TRUE(finalize_wav(std::move(*writer)).ok());
  return path;
}

TEST_F(EngineTest, AFullPublicationCopiesTheSpectrumAndTheLevelsOfThePipeline) {
  const fs::path file = carrier_file(dir / "carrier.wav", 100 * 960);
  EngineRun run({cmd::Start{test::file_start(file)}}, options(), clock);
  run.set_params([](EngineParams& p) { p.rx_hz = 7030500.0; });
  ASSERT_TRUE(clock->settle());
  // Ten blocks, the tenth with the first full publication.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(clock->step(10ms));
  const EngineState s = run.snapshot();

  // The same blocks through a pipeline of the test's own.
  EngineParams params = test::test_params();
  params.rx_hz = 7030500.0;
  Pipeline p = pipeline_new(96000.0, 7030000.0, params.filter_bw);
  AudioOutput silent;
  IqBlock samples = test::wav_samples(file);
  for (int i = 0; i < 10; ++i) {
    IqBlock block(samples.begin() + i * 960, samples.begin() + (i + 1) * 960);
    process_block(p, block, params, silent);
  }
  ASSERT_EQ(s.spectrum.size(), p.display.size());
  EXPECT_EQ(s.spectrum, p.display);
  EXPECT_GT(*std::max_element(s.spectrum.begin(), s.spectrum.end()), -100.0f);
  EXPECT_EQ(s.noise_floor_db, p.noise_floor_db);
  EXPECT_NE(s.noise_floor_db, -120.0f);
  EXPECT_EQ(s.rx_level_db, p.rx_level_db);
  EXPECT_NE(s.rx_level_db, -150.0f);
}

TEST_F(EngineTest, AFullPublicationShowsTheSmoothedLoad) {
  const fs::path file = carrier_file(dir / "carrier.wav", 100 * 960);
  // Every reading of the clock moves it on by 1 ms, so each block seems to take 1 ms of its
  // 10 ms: the load climbs towards 0.1 along the smoothing of its blocks.
  clock->set_auto_step(1ms);
  EngineRun run({cmd::Start{test::file_start(file)}}, options(), clock);
  ASSERT_TRUE(clock->settle());
  ASSERT_TRUE(clock->step(200ms));
  const float load = run.read([](const EngineState& e) { return e.dsp_load; });
  std::vector<float> smoothed = {0.0f};
  for (int k = 0; k < 100; ++k) smoothed.push_back(next_load(smoothed.back(), 0.001, 960, 96000));
  EXPECT_GT(load, 0.0f);
  EXPECT_NE(std::find(smoothed.begin(), smoothed.end(), load), smoothed.end()) << load;
}

TEST_F(EngineTest, APauseIsNotCaughtUpAfterwards) {
  const fs::path file = numbered_file(100000);
  const fs::path recording = dir / "rec.wav";
  const std::unique_ptr<EngineRun> played = play_recorded(file, recording);
  EngineRun& run = *played;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(clock->step(10ms));
  run.send(cmd::Pause{true});
  ASSERT_TRUE(clock->step(10ms));  // the sixth block, then the pause
  EXPECT_TRUE(run.read([](const EngineState& e) { return e.file_info->paused; }));
  const std::uint64_t before = rows(run);
  EXPECT_EQ(before, 6u);

  ASSERT_TRUE(clock->step(5s));
  EXPECT_EQ(rows(run), before);
  run.send(cmd::Pause{false});
  ASSERT_TRUE(clock->step(30ms));  // the paused pass ends and the resume is taken
  EXPECT_FALSE(run.read([](const EngineState& e) { return e.file_info->paused; }));
  EXPECT_EQ(rows(run), before);
  ASSERT_TRUE(clock->step(10ms));  // one block per 10 ms, as before the pause
  EXPECT_EQ(rows(run), before + 1);
  run.finish();
  EXPECT_EQ(test::recorded_runs(file, recording), "0-7679");
}

TEST_F(EngineTest, SwitchingProcessingOffHoldsThePlayedFileWhereItStands) {
  const fs::path file = numbered_file(100000);
  const fs::path recording = dir / "rec.wav";
  const std::unique_ptr<EngineRun> played = play_recorded(file, recording);
  EngineRun& run = *played;
  ASSERT_TRUE(clock->step(100ms));  // ten blocks
  run.set_params([](EngineParams& p) { p.running = false; });
  ASSERT_TRUE(clock->step(10ms));  // one more block, then the first stopped pass
  ASSERT_TRUE(clock->step(2s));
  EXPECT_EQ(run.read([](const EngineState& e) { return e.status; }), "Fermo");
  run.set_params([](EngineParams& p) { p.running = true; });
  ASSERT_TRUE(clock->step(30ms));
  ASSERT_TRUE(clock->step(10ms));  // real-time speed from where it stood, no burst
  EXPECT_EQ(rows(run), 12u);
  run.finish();
  EXPECT_EQ(test::recorded_runs(file, recording), "0-12479");
}

TEST_F(EngineTest, AFailedStartChangesOnlyTheErrorAndTheTwoFlags) {
  EngineRun run({cmd::Start{test::demo_start()}}, options(calls_file()), clock);
  ASSERT_TRUE(clock->settle());
  ASSERT_TRUE(clock->step(100ms));
  ASSERT_EQ(call_names(run.snapshot()), (std::vector<std::string>{"DL1ABC", "IK2XYZ"}));

  run.set_params([](EngineParams& p) { p.running = false; });
  ASSERT_TRUE(clock->step(10ms));
  ASSERT_TRUE(clock->step(30ms));
  const EngineState before = run.snapshot();
  ASSERT_EQ(before.status, "Fermo");
  run.send(cmd::Start{test::file_start(dir / "missing.wav")});
  ASSERT_TRUE(clock->step(30ms));
  const EngineState after = run.snapshot();
  ASSERT_TRUE(after.error.has_value());
  EXPECT_THAT(*after.error, StartsWith("Impossibile aprire il file: "));
  EXPECT_FALSE(after.receiving);
  EXPECT_FALSE(after.source_started);
  EXPECT_TRUE(before.receiving && before.source_started && !before.error);

  EXPECT_EQ(after.waterfall, before.waterfall);
  EXPECT_EQ(after.waterfall_version, before.waterfall_version);
  EXPECT_EQ(after.waterfall_head, before.waterfall_head);
  EXPECT_EQ(after.spectrum, before.spectrum);
  EXPECT_EQ(after.decoders.size(), before.decoders.size());
  EXPECT_EQ(after.calls, before.calls);
  EXPECT_EQ(after.status, before.status);
  EXPECT_EQ(after.source_label, before.source_label);
  EXPECT_EQ(after.sample_rate, before.sample_rate);
  EXPECT_EQ(after.centre_hz, before.centre_hz);
  EXPECT_EQ(after.hz_per_bin, before.hz_per_bin);
  EXPECT_EQ(after.noise_floor_db, before.noise_floor_db);

  // Idle without a pipeline: a recording cannot start.
  run.send(cmd::StartRecording{(dir / "none.wav").string(), {}});
  ASSERT_TRUE(clock->step(30ms));
  EXPECT_FALSE(fs::exists(dir / "none.wav"));

  // The next Start works and the call list is still there.
  run.set_params([](EngineParams& p) { p.running = true; });
  run.send(cmd::Start{test::demo_start()});
  ASSERT_TRUE(clock->step(30ms));
  ASSERT_TRUE(clock->step(100ms));
  const EngineState again = run.snapshot();
  EXPECT_FALSE(again.error.has_value());
  EXPECT_TRUE(again.source_started);
  EXPECT_EQ(call_names(again), (std::vector<std::string>{"DL1ABC", "IK2XYZ"}));
}

TEST_F(EngineTest, RecordingNeedsASourceAndNamesTheCentreFrequency) {
  const fs::path offset_file = dir / "no_qrg.wav";
  test::write_numbered_wav(offset_file, 96000, 20000);
  const std::vector<InfoEntry> info = {{"IART", "Mario"}, {"QTH", "Milano"}};
  struct Case {
    const char* name;
    std::vector<EngineCommand> before;  // queued ahead of StartRecording
    std::optional<std::string> qrg;     // nothing: no file is made
  };
  const Case cases[] = {
      {"before_any_start", {}, std::nullopt},
      {"demonstration", {cmd::Start{test::demo_start()}}, "7030000"},
      // A file without a QRG entry plays at the given LO; a half rounds away from zero.
      {"half_a_hertz", {cmd::Start{test::file_start(offset_file, 7030000.5)}}, "7030001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock = ManualClock::make();
    const fs::path recording = dir / (std::string(c.name) + ".wav");
    std::vector<EngineCommand> queued = c.before;
    queued.push_back(cmd::StartRecording{recording.string(), info});
    EngineRun run(std::move(queued), options(), clock);
    ASSERT_TRUE(clock->settle());
    EXPECT_FALSE(run.read([](const EngineState& e) { return e.error.has_value(); }));
    run.finish();
    if (!c.qrg) {
      EXPECT_FALSE(fs::exists(recording));
      continue;
    }
    Result<OpenedWav> made = open_wav(recording, 0.0, false);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made->info,
              (std::vector<InfoEntry>{{"IART", "Mario"}, {"QTH", "Milano"}, {"QRG", *c.qrg}}));
    EXPECT_EQ(made->reader.sample_rate, 96000u);
  }
}

TEST_F(EngineTest, AFileThatCannotBeCreatedLeavesTheRunningRecordingGoing) {
  const fs::path first = dir / "first.wav";
  EngineRun run({cmd::Start{test::demo_start()}, cmd::StartRecording{first.string(), {}}},
                options(), clock);
  ASSERT_TRUE(clock->settle());
  ASSERT_TRUE(clock->step(10ms));
  run.send(cmd::StartRecording{(dir / "no" / "such" / "folder.wav").string(), {}});
  ASSERT_TRUE(clock->step(100ms));
  EngineState s = run.snapshot();
  ASSERT_TRUE(s.error.has_value());
  EXPECT_THAT(*s.error, StartsWith("Impossibile creare il file: "));
  ASSERT_TRUE(s.recording.has_value());
  EXPECT_EQ(s.recording->file_name, "first.wav");
  EXPECT_DOUBLE_EQ(s.recording->seconds, 0.02);  // published after its second block

  run.send(cmd::StopRecording{});
  ASSERT_TRUE(clock->step(10ms));
  EXPECT_FALSE(run.read([](const EngineState& e) { return e.recording.has_value(); }));
  run.finish();
  Result<OpenedWav> made = open_wav(first, 0.0, false);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made->reader.total_frames, 12u * 960u);
}

std::vector<fs::path> wav_files(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() == ".wav") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(EngineTest, ARecordingIsNeverStartedOverAFileThatIsThere) {
  const fs::path running = dir / "running.wav";
  const fs::path other = dir.write("other.wav", "the user's own file");
  EngineRun run({cmd::Start{test::demo_start()}, cmd::StartRecording{running.string(), {}}},
                options(), clock);
  ASSERT_TRUE(clock->settle());
  ASSERT_TRUE(clock->step(10ms));
  // The running recording's own name, then another file's: both refused, and the recording
  // goes on without a gap.
  for (const fs::path& taken : {running, other}) {
    SCOPED_TRACE(taken);
    run.state().with([](EngineState& e) { e.error.reset(); });
    run.send(cmd::StartRecording{taken.string(), {}});
    ASSERT_TRUE(clock->step(100ms));
    const EngineState s = run.snapshot();
    EXPECT_EQ(s.error, "Impossibile creare il file: Il file esiste già");
    ASSERT_TRUE(s.recording.has_value());
    EXPECT_EQ(s.recording->file_name, "running.wav");
  }
  run.send(cmd::StopRecording{});
  ASSERT_TRUE(clock->step(10ms));
  run.finish();
  EXPECT_EQ(test::read_file(other), "the user's own file");
  Result<OpenedWav> made = open_wav(running, 0.0, false);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made->reader.total_frames, 22u * 960u);
  EXPECT_EQ(wav_files(dir.path()).size(), 2u);
}

// The Unix time in a continuation file's name ("..._1709625962.wav", "..._1709625962_2.wav").
std::uint64_t continuation_stamp(const fs::path& file, std::string_view first_stem) {
  const std::string name = file.stem().string();
  return std::stoull(name.substr(first_stem.size() + 1));
}

TEST_F(EngineTest, ARecordingFollowsANewRateOrCentreIntoAContinuationFile) {
  test::TempDir sources;
  const fs::path slow = sources / "slow.wav";
  test::write_numbered_wav(slow, 48000, 48000, {{"QRG", "14060000"}});
  const fs::path other_centre = sources / "other_centre.wav";
  test::write_numbered_wav(other_centre, 96000, 96000, {{"QRG", "14060000"}});
  struct Case {
    const char* name;
    StartParams second;
    std::uint64_t second_block;                                // frames
    std::vector<std::pair<std::uint32_t, std::string>> files;  // rate and QRG of each file
  };
  const Case cases[] = {
      {"same_source_again", test::demo_start(), 960, {{96000, "7030000"}}},
      {"other_rate", test::file_start(slow), 480, {{96000, "7030000"}, {48000, "14060000"}}},
      {"other_centre",
       test::file_start(other_centre),
       960,
       {{96000, "7030000"}, {96000, "14060000"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock = ManualClock::make();
    test::TempDir out;
    const fs::path first = out / "20240305_070809Z_7030kHz.wav";
    const std::vector<InfoEntry> info = {{"QTR", "2024-03-05 07:08:09"}, {"CHAN", "I/Q"}};
    EngineRun run({cmd::Start{test::demo_start()}, cmd::StartRecording{first.string(), info}},
                  options(), clock);
    ASSERT_TRUE(clock->settle());
    ASSERT_TRUE(clock->step(10ms));
    run.send(cmd::Start{c.second});
    ASSERT_TRUE(clock->step(10ms));  // the second demonstration block, then the new start
    // Ten blocks of the second source, the first of them fully published.
    ASSERT_TRUE(clock->step(100ms));
    const std::optional<RecordingInfo> published =
        run.read([](const EngineState& e) { return e.recording; });
    const auto [named, opened] = run.read(
        [](const EngineState& e) { return std::pair(e.recording_path, e.recording_files); });
    run.finish();

    const std::vector<fs::path> files = wav_files(out.path());
    ASSERT_EQ(files.size(), c.files.size());
    // The continuation's name is the first one's with "_" and the Unix time; its QTR says when
    // it began, so that its playback clock is its own.
    std::vector<std::string> qtrs = {"2024-03-05 07:08:09"};
    if (files.size() == 2) {
      EXPECT_EQ(files[0], first);
      const std::string name = files[1].filename().string();
      EXPECT_THAT(name, StartsWith("20240305_070809Z_7030kHz_"));
      EXPECT_EQ(files[1].extension(), ".wav");
      qtrs.push_back(qtr_text(continuation_stamp(files[1], first.stem().string())));
    }
    std::uint64_t frames = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      Result<OpenedWav> made = open_wav(files[i], 0.0, false);
      ASSERT_TRUE(made.ok()) << made.error();
      EXPECT_EQ(made->reader.sample_rate, c.files[i].first);
      std::vector<InfoEntry> expected = {{"QTR", qtrs[i]}, {"CHAN", "I/Q"}};
      expected.push_back({"QRG", c.files[i].second});
      EXPECT_EQ(made->info, expected);
      frames += made->reader.total_frames;
    }
    // Two demonstration blocks, then eleven of the second source.
    EXPECT_EQ(frames, 2 * 960 + 11 * c.second_block);
    // The file written now is named, with the count of files opened, as soon as it opens.
    EXPECT_EQ(named, files.back().string());
    EXPECT_EQ(opened, files.size());
    // That publication names the file written now and counts the whole recording.
    ASSERT_TRUE(published.has_value());
    EXPECT_EQ(published->file_name, files.back().filename().string());
    EXPECT_DOUBLE_EQ(published->seconds, 2 * 960 / 96000.0 + static_cast<double>(c.second_block) /
                                                                 c.files.back().first);
  }
}

TEST_F(EngineTest, StartsWithinOneSecondEachGetAContinuationFileOfTheirOwn) {
  test::TempDir sources;
  const fs::path slow = sources / "slow.wav";
  test::write_numbered_wav(slow, 48000, 48000, {{"QRG", "14060000"}});
  const fs::path first = dir / "rec.wav";
  EngineRun run({cmd::Start{test::demo_start()}, cmd::StartRecording{first.string(), {}}},
                options(), clock);
  ASSERT_TRUE(clock->settle());
  ASSERT_TRUE(clock->step(10ms));
  // Quick band keys: four new rates or centres, one block each.
  const StartParams starts[] = {test::file_start(slow), test::demo_start(), test::file_start(slow),
                                test::demo_start()};
  for (const StartParams& p : starts) {
    run.send(cmd::Start{p});
    ASSERT_TRUE(clock->step(10ms));
  }
  run.finish();

  const std::vector<fs::path> files = wav_files(dir.path());
  ASSERT_EQ(files.size(), 5u);
  const std::uint32_t rates[] = {96000, 48000, 96000, 48000, 96000};
  const std::uint64_t frames[] = {2 * 960, 480, 960, 480, 960};
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    Result<OpenedWav> made = open_wav(files[i], 0.0, false);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made->reader.sample_rate, rates[i]);
    EXPECT_EQ(made->reader.total_frames, frames[i]);
  }
}

TEST_F(EngineTest, ClosingTheChannelWhileRecordingFinalisesTheFileAndEndsTheThread) {
  const fs::path recording = dir / "rec.wav";
  EngineRun run({cmd::Start{test::demo_start()}, cmd::StartRecording{recording.string(), {}}},
                options(), clock);
  ASSERT_TRUE(clock->settle());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(clock->step(10ms));
  run.finish();
  EXPECT_FALSE(run.thread().joinable());
  const std::string bytes = test::read_file(recording);
  ASSERT_GT(bytes.size(), 44u);
  const auto u32_at = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  EXPECT_EQ(u32_at(4), bytes.size() - 8);
  Result<OpenedWav> made = open_wav(recording, 0.0, false);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made->reader.total_frames, 4u * 960u);
}

TEST_F(EngineTest, ARecordingThatFillsTheDiskEndsAsAValidFileAndTheReceiverGoesOn) {
  struct Case {
    const char* name;
    bool own_file_system;  // else a file-size limit
    std::string reason;
  };
  const Case cases[] = {{"size_limit", false, "File troppo grande"},
                        {"small_disk", true, "Spazio esaurito sul dispositivo"}};
  constexpr std::uint64_t ROOM = 128 * 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir / c.name;
    fs::create_directory(folder);
    const fs::path kept = dir / (std::string(c.name) + ".wav");
    const fs::path played = dir / (std::string(c.name) + "_played.wav");
    // Everything that starts a thread is done in the child: a process with threads of its own
    // is not to be forked (the thread sanitizer refuses).
    const test::ExitStatus status = test::run_in_child([&] {
      test::write_numbered_wav(played, 96000, 96000);
      if (c.own_file_system && !test::mount_small_file_system(folder, ROOM)) {
        test::skip_child("no file system of its own can be mounted here");
      }
      if (!c.own_file_system) test::limit_file_size(ROOM);
      // Room that is given back once the recording has met the full disk.
      const fs::path spare = folder / "spare";
      if (c.own_file_system) std::ofstream(spare) << std::string(16384, 'x');
      const fs::path recording = folder / "rec.wav";
      clock = ManualClock::make();
      std::unique_ptr<EngineRun> run = play_recorded(played, recording);
      for (int block = 0; block < 60; ++block) {
        if (run->read([](const EngineState& e) { return e.error.has_value(); })) break;
        ASSERT_TRUE(clock->step(10ms));
      }
      ASSERT_TRUE(clock->step(100ms));
      EngineState s = run->snapshot();
      EXPECT_EQ(s.error, "Registrazione interrotta: " + c.reason);
      EXPECT_FALSE(s.recording.has_value());
      EXPECT_TRUE(s.source_started);
      const std::string written = test::read_file(recording);

      if (c.own_file_system) {
        fs::remove(spare);
      } else {
        test::limit_file_size(std::uint64_t{1} << 30);
      }
      const std::uint64_t before = rows(*run);
      ASSERT_TRUE(clock->step(100ms));
      s = run->snapshot();
      EXPECT_GT(s.waterfall_version, before);
      EXPECT_EQ(s.status, "In ricezione");
      run->finish();
      EXPECT_TRUE(test::read_file(recording) == written) << "the file changed after the failure";
      fs::copy_file(recording, kept);
    });
    if (status.exited_with(test::CHILD_SKIPPED)) continue;
    ASSERT_TRUE(status.exited_with(0)) << status.describe();

    // The file holds the frames that reached the disk, whole, as its header says, and nothing
    // after them.
    const std::string bytes = test::read_file(kept);
    Result<OpenedWav> made = open_wav(kept, 0.0, false);
    ASSERT_TRUE(made.ok()) << made.error();
    const std::uint64_t frames = made->reader.total_frames;
    const std::uint64_t data = made->reader.data_offset;
    EXPECT_GT(frames * 6, ROOM - 24 * 1024);
    EXPECT_EQ(bytes.size(), data + frames * 6);
    const auto u32_at = [&](std::size_t at) {
      std::uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
      return v;
    };
    EXPECT_EQ(u32_at(data - 4), frames * 6);
    EXPECT_EQ(u32_at(4), bytes.size() - 8);
    EXPECT_EQ(test::recorded_runs(played, kept), "0-" + std::to_string(frames - 1));
  }
}

TEST_F(EngineTest, AFailureInsideTheEngineEndsTheSourceNotTheEngine) {
  const fs::path recording = dir / "rec.wav";
  int starts = 0;
  const SourceFactory failing_second = [&](const StartParams& p) -> Result<OpenedSource> {
    ++starts;
    if (starts == 2) throw std::runtime_error("guasto");
    if (starts == 3)
      throw fs::filesystem_error("copy", std::make_error_code(std::errc::no_space_on_device));
    return open_source(p);
  };
  EngineRun run({cmd::Start{test::demo_start()}, cmd::StartRecording{recording.string(), {}}},
                options(calls_file(), failing_second), clock);
  ASSERT_TRUE(clock->settle());
  ASSERT_TRUE(clock->step(100ms));
  ASSERT_EQ(call_names(run.snapshot()), (std::vector<std::string>{"DL1ABC", "IK2XYZ"}));

  run.send(cmd::Start{test::demo_start()});
  ASSERT_TRUE(clock->step(10ms));  // the block it waited for, then the failing Start
  ASSERT_TRUE(clock->step(30ms));  // an idle pass: the engine is still there
  EngineState s = run.snapshot();
  EXPECT_EQ(s.error, "Errore interno del motore: guasto");
  EXPECT_FALSE(s.receiving);
  EXPECT_FALSE(s.source_started);
  EXPECT_FALSE(s.recording.has_value());
  EXPECT_EQ(s.starts_taken, 2u);  // the failed Start is taken like any other
  // The recording ended with the source, its sizes written.
  Result<OpenedWav> made = open_wav(recording, 0.0, false);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made->reader.total_frames, 11u * 960u);

  // Commands are still taken; a system's failure reads as the user reads it elsewhere.
  run.send(cmd::Start{test::demo_start()});
  ASSERT_TRUE(clock->step(30ms));
  EXPECT_EQ(run.read([](const EngineState& e) { return e.error; }),
            "Errore interno del motore: Spazio esaurito sul dispositivo");

  // The next Start works, with the call list kept.
  run.send(cmd::Start{test::demo_start()});
  ASSERT_TRUE(clock->step(30ms));
  ASSERT_TRUE(clock->step(100ms));
  s = run.snapshot();
  EXPECT_FALSE(s.error.has_value());
  EXPECT_TRUE(s.source_started);
  EXPECT_EQ(s.status, "In ricezione");
  EXPECT_EQ(call_names(s), (std::vector<std::string>{"DL1ABC", "IK2XYZ"}));
}

TEST_F(EngineTest, ASourceWhoseRateNoPipelineCanRunIsRefused) {
  struct Case {
    double rate;
    const char* error;
  };
  const Case cases[] = {
      {1e9,
       "Frequenza di campionamento troppo alta: 1000000000 Hz (servirebbero 7757 MiB di "
       "memoria)"},
      {0.0, "Frequenza di campionamento non utilizzabile: 0 Hz"},
      {std::numeric_limits<double>::infinity(), "Frequenza di campionamento non utilizzabile: inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    clock = ManualClock::make();
    const SourceFactory odd_rate = [&](const StartParams& p) -> Result<OpenedSource> {
      Result<OpenedSource> opened = open_source(p);
      if (p.preroll_secs == 1.0f) opened->sample_rate = c.rate;
      return opened;
    };
    EngineRun run({cmd::Start{test::demo_start()}, cmd::Start{test::demo_start(1.0f)}},
                  options({}, odd_rate), clock);
    ASSERT_TRUE(clock->settle());
    EngineState s = run.snapshot();
    EXPECT_EQ(s.error, c.error);
    EXPECT_FALSE(s.source_started);
    EXPECT_EQ(s.starts_taken, 2u);
    EXPECT_EQ(s.waterfall_width, 4096u);  // the first source's ring, never replaced
    EXPECT_EQ(s.sample_rate, 96000.0);

    run.send(cmd::Start{test::demo_start()});
    ASSERT_TRUE(clock->step(30ms));
    ASSERT_TRUE(clock->step(10ms));
    s = run.snapshot();
    EXPECT_FALSE(s.error.has_value());
    EXPECT_EQ(s.waterfall_version, 1u);
  }
}

// A Perseus receiver on the fake driver whose blocks come from the test: the factory opens the
// real receiver, then hands the engine a channel the test fills.
struct FedPerseus {
  test::FakePerseus driver;
  IqSender feed = make_channel<IqBlock>().first;
  std::size_t queued_at_start = 0;

  SourceFactory factory() {
    return [this](const StartParams& p) -> Result<OpenedSource> {
      Result<OpenedSource> opened = open_source(p);
      if (!opened) return opened;
      auto [tx, rx] = make_channel<IqBlock>();
      for (std::size_t i = 0; i < queued_at_start; ++i) tx.send(IqBlock(960));
      std::get<PerseusSource>(opened->source).iq = std::move(rx);
      feed = std::move(tx);
      return opened;
    };
  }

  StartParams start(std::uint32_t rate) const {
    return StartParams{.perseus_dll = driver.dll().string(),
                       .lo_hz = 7030000.0,
                       .sample_rate = rate,
                       .source = Source::Perseus};
  }
};

TEST_F(EngineTest, ALiveBacklogIsProcessedWholeThenSilenceAndStoppingShow) {
  FedPerseus perseus;
  perseus.queued_at_start = 50;
  EngineRun run({cmd::Start{perseus.start(96000)}}, options({}, perseus.factory()), clock);
  ASSERT_TRUE(run.wait_for(
      [](const EngineState& e) { return e.status == "In attesa di dati dal ricevitore…"; }));
  EngineState s = run.snapshot();
  EXPECT_EQ(s.waterfall_version, 50u);
  EXPECT_FALSE(s.receiving);
  EXPECT_TRUE(s.source_started);
  EXPECT_THAT(s.source_label, StartsWith("Perseus"));

  // Processing off: what arrives meanwhile is thrown away.
  run.set_params([](EngineParams& p) { p.running = false; });
  ASSERT_TRUE(clock->settle());
  for (int i = 0; i < 30; ++i) perseus.feed.send(IqBlock(960));
  ASSERT_TRUE(clock->step(30ms));
  EXPECT_EQ(run.read([](const EngineState& e) { return e.status; }), "Fermo");
  run.set_params([](EngineParams& p) { p.running = true; });
  clock->advance(30ms);
  ASSERT_TRUE(run.wait_for(
      [](const EngineState& e) { return e.status == "In attesa di dati dal ricevitore…"; }));
  EXPECT_EQ(rows(run), 50u);

  // Data again: the next full publication says so.
  clock->advance(100ms);
  perseus.feed.send(IqBlock(960));
  ASSERT_TRUE(run.wait_for([](const EngineState& e) { return e.status == "In ricezione"; }));
  EXPECT_TRUE(run.read([](const EngineState& e) { return e.receiving; }));
}

std::string sio_line(double hz) {
  const SioCommand c = sio_command(SIO_STREAMING, hz);
  std::string text = "Sio(";
  for (std::size_t i = 0; i < c.size(); ++i) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", c[i]);
    text += (i > 0 ? " " : "") + std::string(digits);
  }
  return text + ")";
}

TEST_F(EngineTest, SetCenterRetunesWithinTheReceiversRangeAndStartsTheWaterfallAfresh) {
  struct Case {
    std::uint32_t rate;
    double asked;
    double tuned;
  };
  for (const Case& c : {Case{192000, 100.0, 96000.0}, Case{96000, 50e6, 40e6}}) {
    SCOPED_TRACE(c.asked);
    clock = ManualClock::make();
    FedPerseus perseus;
    perseus.queued_at_start = 50;  // blocks of the old frequency, waiting
    EngineRun run({cmd::Start{perseus.start(c.rate)}, cmd::SetCenter{c.asked}},
                  options(calls_file(), perseus.factory()), clock);
    ASSERT_TRUE(run.wait_for(
        [](const EngineState& e) { return e.status == "In attesa di dati dal ricevitore…"; }));
    EngineState s = run.snapshot();
    EXPECT_EQ(s.centre_hz, c.tuned);
    EXPECT_EQ(s.sample_rate, c.rate);
    EXPECT_EQ(s.waterfall_version, 0u);  // the old blocks were dropped, not drawn
    EXPECT_EQ(s.spectrum.size(), s.waterfall_width);
    EXPECT_THAT(perseus.driver.calls(), testing::Contains(sio_line(c.tuned)));

    // The call map came along into the new pipeline.
    clock->advance(100ms);
    perseus.feed.send(IqBlock(c.rate / 100));
    ASSERT_TRUE(run.wait_for([](const EngineState& e) { return e.status == "In ricezione"; }));
    EXPECT_EQ(call_names(run.snapshot()), (std::vector<std::string>{"DL1ABC", "IK2XYZ"}));
  }
}

TEST_F(EngineTest, SetCenterAppliesToThePerseusReceiverOnly) {
  EngineRun run({cmd::Start{test::demo_start()}, cmd::SetCenter{14000000.0}}, options(), clock);
  ASSERT_TRUE(clock->settle());
  EXPECT_EQ(run.read([](const EngineState& e) { return e.centre_hz; }), 7030000.0);
}

// The user interface waits for this count to reach the Starts and SetCenters it sent, so every
// one of them counts once it is taken: applied, failed or dropped.
TEST_F(EngineTest, EveryStartAndSetCenterTakenIsCounted) {
  const auto taken = [](EngineRun& run) {
    return run.read([](const EngineState& e) { return e.starts_taken; });
  };
  EngineRun run({}, options(), clock);
  ASSERT_TRUE(clock->settle());
  EXPECT_EQ(taken(run), 0u);
  run.send(cmd::SetCenter{14000000.0});  // no source: dropped, yet taken
  run.send(cmd::Start{test::demo_start()});
  run.send(cmd::ClearLabels{});
  ASSERT_TRUE(clock->step(30ms));
  EXPECT_EQ(taken(run), 2u);
  run.send(cmd::Start{test::file_start(dir / "missing.wav")});  // fails
  run.send(cmd::SetCenter{14000000.0});                         // not the Perseus
  ASSERT_TRUE(clock->step(30ms));
  EXPECT_EQ(taken(run), 4u);
}

TEST_F(EngineTest, TheRowCountGoesOnAcrossARestartWhileTheVersionStartsAgain) {
  const fs::path file = numbered_file(100000);
  EngineRun run({cmd::Start{test::file_start(file)}}, options(), clock);
  ASSERT_TRUE(clock->settle());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(clock->step(10ms));
  const EngineState before = run.snapshot();
  ASSERT_EQ(before.waterfall_version, 3u);
  EXPECT_EQ(before.rows_pushed, 3u);

  run.send(cmd::Start{test::file_start(file)});  // the same geometry again
  ASSERT_TRUE(clock->step(10ms));                // the block waited for, then the Start
  ASSERT_TRUE(clock->step(10ms));                // the first block of the new start
  const EngineState after = run.snapshot();
  EXPECT_EQ(after.waterfall_version, 1u);
  EXPECT_EQ(after.rows_pushed, 5u);
}

// While a file is paused nothing is published, yet the player must show a seek, a loop or a
// swap at once.
TEST_F(EngineTest, APausedFileShowsSeekLoopAndSwapAtOnce) {
  const fs::path file = dir / "qtr.wav";
  test::write_numbered_wav(file, 8000, 800000, {{"QTR", "2024-03-05 07:08:09"}});
  EngineRun run({cmd::Start{test::file_start(file)}, cmd::Pause{true}}, options(), clock);
  ASSERT_TRUE(clock->settle());
  run.send(cmd::Seek{0.9});
  run.send(cmd::Loop{true});
  run.send(cmd::SwapIq{true});
  ASSERT_TRUE(clock->step(30ms));
  const EngineState s = run.snapshot();
  ASSERT_TRUE(s.file_info.has_value());
  EXPECT_EQ(s.waterfall_version, 0u);  // still paused: no block, no full publication
  EXPECT_EQ(s.file_info->progress, 0.9);
  EXPECT_EQ(s.file_info->clock_text, "07:09:39 UTC");
  EXPECT_TRUE(s.file_info->paused);
  EXPECT_TRUE(s.file_info->looping);
  EXPECT_TRUE(s.file_info->iq_swap);
}

}  // namespace
}  // namespace koral
