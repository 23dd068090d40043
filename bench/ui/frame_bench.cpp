// The program's own work in one frame on the demonstration band with the engine running: the
// frame update and the toolkit building its draw lists (the drawing itself and the buffer swap
// are the graphics driver's, not measured). Reports milliseconds per frame and the longest hold
// of the engine state's lock taken by the frame; the frame's holds, their number and the
// longest of each frame; and the start-up to the first frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/gui/fake_shell.hpp"
#include "ui/app.hpp"
#include "ui/frame.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

Clock::duration& longest_hold() {
  thread_local Clock::duration longest{};
  return longest;
}

void note_hold(Clock::duration held) { longest_hold() = std::max(longest_hold(), held); }

// A data folder of the benchmark's own, with the sound muted.
std::filesystem::path quiet_folder() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("koral-frame-bench-" + std::to_string(std::random_device{}()));
  Settings s = default_settings(dir);
  s.mute = true;
  save_settings(s, dir);
  return dir;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The program on the demonstration band past its pre-roll, decoding and paced.
struct RunningProgram {
  std::filesystem::path dir = quiet_folder();
  test::HeadlessGui gui{1360.0f, 820.0f};
  test::FakeShell shell;
  std::unique_ptr<App> app = make_app(shell, AppOptions{.data_dir = dir});

  RunningProgram() {
    while (app->engine.engine_state.with(
        [](const EngineState& s) { return s.status != "In ricezione"; })) {
      std::this_thread::sleep_for(20ms);
    }
    for (int i = 0; i < 10; ++i) frame();
  }
  ~RunningProgram() {
    app.reset();
    std::filesystem::remove_all(dir);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  void frame() { gui.frame(shell, [&] { update(*app, shell); }); }
};

void BM_Frame(benchmark::State& state) {
  RunningProgram p;

  double total_ms = 0.0;
  double worst_ms = 0.0;
  longest_hold() = {};
  observe_holds_on_this_thread(note_hold);
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    p.frame();
    const Clock::duration took = Clock::now() - t0;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    total_ms += ms(took);
    worst_ms = std::max(worst_ms, ms(took));
    std::this_thread::sleep_for(10ms);  // rows keep arriving between frames, as in the program
  }
  observe_holds_on_this_thread(nullptr);
  state.counters["ms_per_frame"] = total_ms / static_cast<double>(state.iterations());
  state.counters["worst_frame_ms"] = worst_ms;
  state.counters["longest_hold_ms"] = ms(longest_hold());
}
BENCHMARK(BM_Frame)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

// The holds of one frame, in the order the frame takes them.
std::vector<Clock::duration>& frame_holds() {
  thread_local std::vector<Clock::duration> holds;
  return holds;
}

void note_frame_hold(Clock::duration held) { frame_holds().push_back(held); }

// The frame reads the engine's state once, at its start, and lays out the status bar from that
// copy: the engine waits for that one hold, and for no other of the frame.
void BM_FrameHolds(benchmark::State& state) {
  RunningProgram p;

  double total_ms = 0.0;
  double worst_ms = 0.0;
  std::size_t holds = 0;
  observe_holds_on_this_thread(note_frame_hold);
  for (auto _ : state) {
    frame_holds().clear();
    p.frame();
    holds += frame_holds().size();
    const double longest =
        frame_holds().empty() ? 0.0 : ms(*std::max_element(frame_holds().begin(), frame_holds().end()));
    total_ms += longest;
    worst_ms = std::max(worst_ms, longest);
    std::this_thread::sleep_for(10ms);
  }
  observe_holds_on_this_thread(nullptr);
  const double n = static_cast<double>(state.iterations());
  state.counters["holds_per_frame"] = static_cast<double>(holds) / n;
  state.counters["frame_hold_ms"] = total_ms / n;
  state.counters["longest_frame_hold_ms"] = worst_ms;
}
BENCHMARK(BM_FrameHolds)->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_StartToFirstFrame(benchmark::State& state) {
  const std::filesystem::path dir = quiet_folder();
  for (auto _ : state) {
    test::HeadlessGui gui(1360.0f, 820.0f);
    test::FakeShell shell;
    const Clock::time_point t0 = Clock::now();
    std::unique_ptr<App> app = make_app(shell, AppOptions{.data_dir = dir});
    gui.frame(shell, [&] { update(*app, shell); });
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    app.reset();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace koral
