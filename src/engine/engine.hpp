// Receiver engine: the engine thread. It owns the running source, the pipeline of the current
// sample rate, the audio output, the running I/Q recording and the call map; it takes commands
// without waiting for them, copies the parameters once per loop pass, takes one block of 10 ms
// per pass and publishes into the engine state. It ends when the command channel closes.
#pragma once

#include <filesystem>
#include <string>
#include <thread>

#include "engine/active_source.hpp"
#include "engine/engine_command.hpp"
#include "engine/engine_params.hpp"
#include "engine/engine_state.hpp"
#include "engine/pacing.hpp"

namespace koral {

struct EngineOptions {
  std::filesystem::path calls_file{};  // callsigns.json, loaded when the thread starts
  bool skip_calls = false;             // screenshot mode: the user's list is not read
  EngineClock clock = system_engine_clock();
  SourceFactory open_source = koral::open_source;
};

// Owns the engine thread like std::jthread: the thread is waited for, never left running. It
// ends once every sender of its command channel is gone, so release them before joining.
class EngineThread {
 public:
  EngineThread() = default;
  explicit EngineThread(std::thread thread) : thread_(std::move(thread)) {}
  EngineThread(EngineThread&&) noexcept = default;
  EngineThread& operator=(EngineThread&& other) noexcept {
    join();
    thread_ = std::move(other.thread_);
    return *this;
  }
  ~EngineThread() { join(); }

  void join() {
    if (thread_.joinable()) thread_.join();
  }
  bool joinable() const { return thread_.joinable(); }

 private:
  std::thread thread_;
};

// Starts the thread named "engine" running run_engine. When the system cannot create a thread
// the program stops with a message beginning "engine thread".
EngineThread spawn_engine(SharedEngineState state, SharedEngineParams params,
                          CommandReceiver commands, std::string output_device,
                          EngineOptions options = {});

// The thread's body; returns when the command channel is closed, after finalising a running
// recording and stopping the source and the audio output. A failure inside the engine ends the
// thread the same way, with its message in the state's error text.
void run_engine(SharedEngineState state, SharedEngineParams params, CommandReceiver commands,
                std::string output_device, EngineOptions options = {}) noexcept;

}  // namespace koral
