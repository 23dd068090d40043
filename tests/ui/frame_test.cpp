/*
 * Runs whole frames of the program on a headless GUI and a fake shell, and checks what each leaves
 * behind: the request for the next frame, the parameters handed to the engine, the steps of a
 * screenshot and the number of times a lock is held. A test makes its own app on a temporary data
 * folder, feeds keys or a picture through the shell, and reads the result from the shell's records
 * and the engine's shared values. Where a test writes the engine state itself, the source is made
 * to fail, so that no signal replaces what was written.
 */
#include "ui/frame.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/image/png.hpp"
#include "platform/shared.hpp"
#include "support/gui/fake_shell.hpp"
#include "support/no_sound_server.hpp"
#include "support/temp_dir.hpp"
#include "ui/app.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;

// Each test's app is a local of the test body, so it is gone before the shell and the data folder
// it was given are destroyed.
class FrameTest : public testing::Test {
 protected:
  test::NoSoundServer no_sound;
  test::TempDir dir;
  test::HeadlessGui gui;
  test::FakeShell shell;

  void frame(App& app) {
    gui.frame(shell, [&] { update(app, shell); });
  }
};

TEST_F(FrameTest, EveryFrameAsksForTheNextWithin30ms) {
  std::unique_ptr<App> app = make_app(shell, AppOptions{.data_dir = dir.path()});
  frame(*app);
  EXPECT_EQ(shell.repaint, std::chrono::milliseconds(30));
  ASSERT_TRUE(app->panels.central.has_value());
  EXPECT_GT(*app->panels.central, 400.0f);
}

TEST_F(FrameTest, WhatAFramesRulesChangeReachesTheEngineByTheFramesEnd) {
  std::unique_ptr<App> app = make_app(shell, AppOptions{.data_dir = dir.path()});
  // This frame comes before the marker is set, so that parameters pushed by the first frame cannot
  // wipe it out.
  frame(*app);
  // A marker that only a push overwrites: a frame that changes nothing writes nothing.
  app->engine.engine_params.with([](EngineParams& p) { p.pitch = -1.0f; });
  frame(*app);
  EXPECT_EQ(app->engine.engine_params.copy().pitch, -1.0f);

  const float before = app->settings.filter_bw;
  shell.keys = {KeyPress{.key = ShellKey::Up, .ctrl = true}};
  frame(*app);
  // Without a real change of the filter the comparisons below would prove nothing, so the test
  // stops here if the key had no effect.
  ASSERT_NE(app->settings.filter_bw, before);
  const EngineParams p = app->engine.engine_params.copy();
  EXPECT_EQ(p.filter_bw, app->settings.filter_bw);
  // The key changed only the filter, yet the pitch is back too: a push writes the parameters as a
  // whole and so replaces the -1 marker.
  EXPECT_EQ(p.pitch, app->settings.pitch);
}

TEST_F(FrameTest, ScreenshotModeCapturesOnceTheBandDecodesThenWritesAndCloses) {
  const std::filesystem::path path = dir / "shots" / "shot.png";
  std::unique_ptr<App> app =
      make_app(shell, AppOptions{.screenshot_path = path, .data_dir = dir.path()});
  // Until the pre-roll has filled the waterfall and started decoders no frame counts.
  const auto ready = [&] {
    return app->engine.engine_state.with(
        [](const EngineState& s) { return s.waterfall_filled > 900 && !s.decoders.empty(); });
  };
  // No frame runs during this wait: the engine fills the waterfall on its own thread, and the
  // limit only keeps a failing test from hanging.
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (!ready() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(ready());
  // The 120th counted frame asks for the capture, so 119 must pass without a request. They all
  // count because the state was ready before the first of them.
  for (int i = 0; i < 119; ++i) frame(*app);
  EXPECT_EQ(shell.captures_requested, 0);
  frame(*app);
  EXPECT_EQ(shell.captures_requested, 1);
  EXPECT_EQ(app->screenshot->counted_frames, 120u);

  RgbaImage picture{.width = 2, .height = 1, .pixels = {1, 2, 3, 255, 4, 5, 6, 255}};
  // Handing over the picture does not close the window by itself; the next frame writes the file
  // and then asks to close.
  shell.capture(picture);
  EXPECT_FALSE(shell.close_requested);
  frame(*app);
  EXPECT_TRUE(shell.close_requested);
  EXPECT_EQ(app->screenshot->written, true);
  // The folder "shots" did not exist before, so writing the file has to create it. The file is
  // decoded and its pixels compared, which leaves the encoder free in how it packs them.
  const std::string bytes = test::read_file(path);
  const Result<RgbaImage> back = decode_png(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value(), picture);
  frame(*app);
  EXPECT_EQ(shell.captures_requested, 1);  // never a second request
}

TEST_F(FrameTest, AScreenshotThatCannotBeWrittenStillClosesAndIsReportedAsFailed) {
  // No source starts, so the state below is the test's own.
  std::unique_ptr<App> app = make_app(
      shell, AppOptions{.screenshot_path = dir / "shot.txt",
                        .data_dir = dir.path(),
                        .open_source = [](const StartParams&) -> Result<OpenedSource> {
                          return Failure{"nessuna sorgente"};
                        }});
  // One frame short of the 120 needed. With the waterfall above 900 and one decoder in the state
  // below, the very next frame asks for the capture.
  app->screenshot->counted_frames = 119;
  app->engine.engine_state.with([](EngineState& s) {
    s.waterfall_filled = 1000;
    s.decoders.resize(1);
  });
  frame(*app);
  ASSERT_EQ(shell.captures_requested, 1);
  shell.capture(RgbaImage{.width = 1, .height = 1, .pixels = {0, 0, 0, 255}});
  // Standard error is captured only around the frame that tries to write, so the text examined is
  // what that attempt said.
  testing::internal::CaptureStderr();
  frame(*app);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(said.starts_with("screenshot: ")) << said;
  EXPECT_TRUE(shell.close_requested);
  EXPECT_EQ(app->screenshot->written, false);
  EXPECT_FALSE(std::filesystem::exists(dir / "shot.txt"));
}

// The observer set below is a lambda that captures nothing, so it reaches its count through this
// static.
int& frame_holds() {
  static int holds = 0;
  return holds;
}

// The toolbar, the keys, the status bar, the decoded text and the central panel see one moment
// of the engine: the frame takes the engine state's lock once, at its start, however many
// decoders there are and whether a key was pressed.
TEST_F(FrameTest, AFrameHoldsTheEnginesLockOnceForAllItsPanels) {
  std::unique_ptr<App> app = make_app(
      shell, AppOptions{.data_dir = dir.path(),
                        .open_source = [](const StartParams&) -> Result<OpenedSource> {
                          return Failure{"nessuna sorgente"};
                        }});
  // The engine thread must have dealt with the start request, which fails here, before the state
  // is filled by hand; until then it could still write over it.
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (!app->engine.caught_up(app->engine.engine_state.with(
             [](const EngineState& s) { return s.starts_taken; })) &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(2ms);
  }
  app->engine.engine_state.with([&](EngineState& s) {
    DecoderSnapshot d;
    d.freq_hz = app->settings.rx_hz;
    d.best_call = "QX7MZT";
    d.verified = true;
    s.decoders = {d, d};
    s.decoders[1].freq_hz += 900.0;
  });
  // A frame that is not counted, so that work done only the first time does not add to the figures
  // below.
  frame(*app);
  const struct {
    const char* name;
    std::vector<KeyPress> keys;
  } cases[] = {{"no input", {}}, {"a key", {KeyPress{.key = ShellKey::Home}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell.keys = c.keys;
    frame_holds() = 0;
    // The observer hears only of locks held on this thread, so the engine's own thread does not
    // disturb the count. It is taken away right after the frame, or it would go on counting in
    // whatever this thread runs next.
    observe_holds_on_this_thread([](std::chrono::steady_clock::duration) { ++frame_holds(); });
    frame(*app);
    observe_holds_on_this_thread(nullptr);
    EXPECT_EQ(frame_holds(), 1);
  }
}

}  // namespace
}  // namespace koral
