// Waiting for the engine thread of a real application: until its published state shows what
// the test waits for, never for a fixed time.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "ui/app.hpp"

namespace koral::test {

// False when a minute passes first.
inline bool wait_for(App& app, const std::function<bool(const EngineState&)>& done) {
  using namespace std::chrono_literals;
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < limit) {
    if (app.engine.engine_state.with(done)) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

}  // namespace koral::test
