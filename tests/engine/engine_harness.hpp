// A real engine thread for the tests: the state, the parameters and the command channel, with
// a clock that only moves when the test moves it, and helpers for the WAV files played and
// recorded.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/engine.hpp"
#include "wav/wav_reader.hpp"
#include "wav/wav_writer.hpp"

namespace koral::test {

using namespace std::chrono_literals;

// The engine's time, moved by the test. A sleep of the engine lasts until the test has moved
// the time past its end, so the test knows exactly which blocks were taken.
class ManualClock : public std::enable_shared_from_this<ManualClock> {
 public:
  static std::shared_ptr<ManualClock> make() { return std::make_shared<ManualClock>(); }

  EngineClock engine_clock() {
    std::shared_ptr<ManualClock> self = shared_from_this();
    return EngineClock{.now = [self] { return self->now(); },
                       .sleep = [self](MonoDuration d) { self->sleep(d); }};
  }

  MonoTime now() {
    std::lock_guard<std::mutex> lock(mutex_);
    const MonoTime t = now_;
    now_ += auto_step_;
    return t;
  }

  // Every reading of the time moves it on by `step` too.
  void set_auto_step(MonoDuration step) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto_step_ = step;
  }

  void advance(MonoDuration d) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      now_ += d;
    }
    changed_.notify_all();
  }

  // From now on sleeps end at once: for letting the engine run to its end.
  void run_free() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      free_ = true;
    }
    changed_.notify_all();
  }

  // Waits until the engine sleeps with its wake-up still ahead: everything due is done. False
  // (with a failure) when it does not come to rest within a minute.
  bool settle() {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool rested = changed_.wait_for(lock, 60s, [&] { return sleeping_ && wake_at_ > now_; });
    if (!rested) ADD_FAILURE() << "the engine did not come to rest";
    return rested;
  }

  // Moves the time on and waits for the engine to rest again.
  bool step(MonoDuration d) {
    advance(d);
    return settle();
  }

 private:
  void sleep(MonoDuration d) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (free_ || d <= MonoDuration::zero()) {
      now_ += std::max(d, MonoDuration::zero());
      return;
    }
    wake_at_ = now_ + d;
    sleeping_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return free_ || now_ >= wake_at_; });
    sleeping_ = false;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  MonoTime now_ = MonoTime{} + std::chrono::hours(1);
  MonoDuration auto_step_{};
  MonoTime wake_at_{};
  bool sleeping_ = false;
  bool free_ = false;
};

inline EngineParams test_params() {
  return EngineParams{.watch_calls = {},
                      .rx_hz = 7030000.0,
                      .band_plan = 0,
                      .max_decoders = 120,
                      .filter_bw = 250.0f,
                      .pitch = 600.0f,
                      .volume = 0.5f,
                      .mute = true,
                      .running = true};
}

inline StartParams demo_start(float preroll_secs = 0.0f) {
  return StartParams{.preroll_secs = preroll_secs, .source = Source::Demo};
}

inline StartParams file_start(const std::filesystem::path& path, double lo_hz = 0.0) {
  return StartParams{.file_path = path.string(), .lo_hz = lo_hz, .source = Source::File};
}

// An engine thread with its own state and parameters. `queued` commands wait in the channel
// before the thread starts, so they are all taken before its first block.
class EngineRun {
 public:
  explicit EngineRun(std::vector<EngineCommand> queued, EngineOptions options = {},
                     std::shared_ptr<ManualClock> clock = nullptr, std::string output_device = "")
      : params_(test_params()), clock_(std::move(clock)) {
    auto [tx, rx] = make_channel<EngineCommand>();
    for (EngineCommand& c : queued) tx.send(std::move(c));
    commands_ = std::move(tx);
    thread_ =
        spawn_engine(state_, params_, std::move(rx), std::move(output_device), std::move(options));
  }
  ~EngineRun() { finish(); }
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;

  void send(EngineCommand c) { commands_.send(std::move(c)); }

  template <class F>
  decltype(auto) read(F&& f) {
    return state_.with([&](const EngineState& s) -> decltype(auto) { return f(s); });
  }
  EngineState snapshot() { return state_.copy(); }

  void set_params(const std::function<void(EngineParams&)>& change) { params_.with(change); }

  // Polls the state until `done` holds; false (with a failure) when it does not within a
  // minute.
  bool wait_for(const std::function<bool(const EngineState&)>& done) {
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < limit) {
      if (read(done)) return true;
      std::this_thread::sleep_for(2ms);
    }
    ADD_FAILURE() << "the engine state did not come about";
    return false;
  }

  // Closes the command channel and waits for the thread's end. The channel closes before a
  // manual clock runs free: the other way round the engine could take any number of blocks
  // in between, and the test would not know how many.
  void finish() {
    commands_.release();
    if (clock_) clock_->run_free();
    thread_.join();
  }

  EngineThread& thread() { return thread_; }
  SharedEngineState& state() { return state_; }

 private:
  SharedEngineState state_ = SharedEngineState(new_engine_state());
  SharedEngineParams params_;
  std::shared_ptr<ManualClock> clock_;
  CommandSender commands_ = make_channel<EngineCommand>().first;
  EngineThread thread_;
};

// Options with the manual clock and, when given, another source factory.
inline EngineOptions manual_options(const std::shared_ptr<ManualClock>& clock,
                                    std::filesystem::path calls_file = {},
                                    SourceFactory factory = open_source) {
  return EngineOptions{.calls_file = std::move(calls_file),
                       .skip_calls = false,
                       .clock = clock->engine_clock(),
                       .open_source = std::move(factory)};
}

// Frame k of a test recording: I = (k + 1) / 2^20, Q = -I, so every frame of a file shorter
// than 2^20 frames is told apart by its I value.
inline IqSample numbered_frame(std::uint64_t k) {
  const float i = static_cast<float>(k + 1) / 1048576.0f;
  return {i, -i};
}

// A 24-bit stereo WAV file of numbered frames, written by the program's own recorder.
inline void write_numbered_wav(const std::filesystem::path& path, std::uint32_t rate,
                               std::uint64_t frames, const std::vector<InfoEntry>& info = {}) {
  Result<WavWriter> created = create_wav(path, rate, info);
  ASSERT_TRUE(created.ok()) << created.error();
  std::optional<WavWriter> writer = std::move(created).value();
  const RecordingSpec wanted{.path = path.string(), .info = info, .sample_rate = rate};
  IqBlock block;
  for (std::uint64_t k = 0; k < frames; ++k) block.push_back(numbered_frame(k));
  write_wav_frames(writer, wanted, block);
  ASSERT_TRUE(writer.has_value());
  ASSERT_TRUE(finalize_wav(std::move(*writer)).ok());
}

// Every frame of a WAV file, as the player reads it.
inline IqBlock wav_samples(const std::filesystem::path& path) {
  Result<OpenedWav> opened = open_wav(path, 0.0, false);
  if (!opened) {
    ADD_FAILURE() << path << ": " << opened.error();
    return {};
  }
  return read_wav_frames(opened->reader, opened->reader.total_frames, false);
}

// A sample as it reads back after one more pass through the recorder.
inline IqSample rerecorded(IqSample x) {
  std::uint8_t bytes[6];
  encode_wav_frame(x, bytes);
  return {decode_wav_sample(3, false, std::span<const std::uint8_t>(bytes, 3)),
          decode_wav_sample(3, false, std::span<const std::uint8_t>(bytes + 3, 3))};
}

// The numbered frames a recording of a played file holds, as runs of consecutive frames
// ("0-999 0-919"), "?" for a frame that is not one of them. `swapped` reads the number from Q.
inline std::string recorded_runs(const std::filesystem::path& played,
                                 const std::filesystem::path& recording, bool swapped = false) {
  std::map<float, std::int64_t> number_of;
  const IqBlock source = wav_samples(played);
  for (std::size_t k = 0; k < source.size(); ++k) {
    number_of[rerecorded(source[k]).real()] = static_cast<std::int64_t>(k);
  }
  std::string text;
  std::int64_t first = -2, last = -2;
  const auto close_run = [&] {
    if (first == -2) return;
    if (!text.empty()) text += ' ';
    text += first == -1 ? "?" : std::to_string(first) + "-" + std::to_string(last);
  };
  for (const IqSample& s : wav_samples(recording)) {
    const auto found = number_of.find(swapped ? s.imag() : s.real());
    const std::int64_t k = found == number_of.end() ? -1 : found->second;
    if (k >= 0 && last >= 0 && k == last + 1) {
      last = k;
      continue;
    }
    close_run();
    first = k;
    last = k;
  }
  close_run();
  return text;
}

}  // namespace koral::test
