// The engine thread as the program runs it: the demonstration start with its 12-s pre-roll
// while another thread takes the state's lock every 30 ms as the user interface does, and the
// paced demonstration band with its measured load.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "default_params.hpp"
#include "engine/engine.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;

constexpr double PREROLL_S = 12.0;

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// A running engine with a frame loop beside it: every 30 ms the loop locks the state, walks the
// newest 900 waterfall rows as an image rebuild would, and reads the status.
class EngineWithFrames {
 public:
  EngineWithFrames() {
    auto [tx, rx] = make_channel<EngineCommand>();
    commands_ = std::move(tx);
    engine_ = spawn_engine(state_, params_, std::move(rx), "", EngineOptions{.skip_calls = true});
    frames_ = std::thread([this] {
      while (!stop_) {
        state_.with([this](const EngineState& s) {
          unsigned sum = 0;
          for (std::uint64_t i = 0; i < 900; ++i) {
            for (const std::uint8_t px : waterfall_row(s, i)) sum += px;
          }
          benchmark::DoNotOptimize(sum);
          receiving_ = s.status == "In ricezione";
        });
        std::this_thread::sleep_for(30ms);
      }
    });
  }
  ~EngineWithFrames() {
    stop_ = true;
    frames_.join();
    commands_.release();
    engine_.join();
  }

  void send(EngineCommand c) { commands_.send(std::move(c)); }
  bool receiving() const { return receiving_; }
  SharedEngineState& state() { return state_; }

 private:
  SharedEngineState state_ = SharedEngineState(new_engine_state());
  SharedEngineParams params_ = SharedEngineParams(default_params());
  CommandSender commands_ = make_channel<EngineCommand>().first;
  EngineThread engine_;
  std::thread frames_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> receiving_{false};
};

// Wall time from the Start to the first frame that shows "In ricezione".
void BM_DemoStartWithPrerollToReceiving(benchmark::State& state) {
  double signal_s = 0.0, cpu_s = 0.0, wall_s = 0.0;
  for (auto _ : state) {
    EngineWithFrames engine;
    const double cpu0 = cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    engine.send(cmd::Start{StartParams{.preroll_secs = PREROLL_S, .source = Source::Demo}});
    while (!engine.receiving()) std::this_thread::sleep_for(1ms);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(wall);
    wall_s += wall;
    cpu_s += cpu_seconds() - cpu0;
    signal_s += PREROLL_S;
  }
  state.counters["wall_s"] = wall_s / static_cast<double>(state.iterations());
  state.counters["realtime_x"] = cpu_s > 0.0 ? signal_s / cpu_s : 0.0;
}
BENCHMARK(BM_DemoStartWithPrerollToReceiving)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The demonstration band paced in real time for 5 s; dsp_load is the engine's own figure.
void BM_PacedDemoLoad(benchmark::State& state) {
  constexpr auto RUN = 5s;
  double signal_s = 0.0, cpu_s = 0.0;
  float load = 0.0f;
  for (auto _ : state) {
    EngineWithFrames engine;
    engine.send(cmd::Start{StartParams{.preroll_secs = 0.0f, .source = Source::Demo}});
    const double cpu0 = cpu_seconds();
    std::this_thread::sleep_for(RUN);
    cpu_s += cpu_seconds() - cpu0;
    signal_s += std::chrono::duration<double>(RUN).count();
    load = engine.state().with([](const EngineState& s) { return s.dsp_load; });
  }
  state.counters["dsp_load"] = load;
  state.counters["realtime_x"] = cpu_s > 0.0 ? signal_s / cpu_s : 0.0;
}
BENCHMARK(BM_PacedDemoLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace koral
