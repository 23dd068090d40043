// Thin platform layer: work done on a thread of its own, whose result is taken once it is there.
// Nobody ever waits for the thread, so work that hangs (a sound server that does not answer) is
// left behind instead of holding up its caller; a result that comes after it was given up is
// dropped on that thread.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace koral {

template <class T>
class BackgroundResult {
 public:
  // Starts `work`, giving up any work still running; false when no thread could be had, and
  // then nothing runs.
  bool start(std::function<T()> work) {
    auto state = std::make_shared<State>();
    try {
      std::thread([state, work = std::move(work)] {
        std::optional<T> result;
        try {
          result.emplace(work());
        } catch (...) {
          // No result: the work is as good as never done, and the taker sees it ended.
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        state->result = std::move(result);
        state->ended = true;
      }).detach();
    } catch (const std::exception&) {
      return false;
    }
    state_ = std::move(state);
    return true;
  }

  bool running() const { return state_ != nullptr; }

  // Once the work has ended: its result, and it runs no more (a work that threw ends without
  // one). Before that, and when nothing runs, nothing.
  std::optional<T> take() {
    if (!state_) return std::nullopt;
    std::optional<T> result;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (!state_->ended) return std::nullopt;
      result = std::move(state_->result);
    }
    state_.reset();
    return result;
  }

  // Forgets the work: its result, when it comes, is dropped.
  void abandon() { state_.reset(); }

 private:
  struct State {
    std::mutex mutex;
    std::optional<T> result;
    bool ended = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace koral
