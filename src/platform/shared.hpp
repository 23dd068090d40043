// Thin platform layer: the locks of the program and the reference-counted shared records.
//
// Every lock of the program is a ProgramMutex, reachable only through a call that runs a
// function under it. A thread that asks for a second program lock while it holds one is
// stopped at once: holding two locks at once can deadlock, so it must never happen.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace koral {

// Told how long each program lock taken on this thread was held; for measuring programs.
using HoldObserver = void (*)(std::chrono::steady_clock::duration held);

namespace detail {
// How many program locks the current thread holds (0 or 1).
int& program_locks_held();
[[noreturn]] void second_program_lock();
HoldObserver& hold_observer();

class HeldMark {
 public:
  HeldMark() {
    if (program_locks_held() != 0) second_program_lock();
    ++program_locks_held();
  }
  ~HeldMark() { --program_locks_held(); }
  HeldMark(const HeldMark&) = delete;
  HeldMark& operator=(const HeldMark&) = delete;
};
}  // namespace detail

// Sets the observer of the calling thread's holds; nullptr stops observing.
void observe_holds_on_this_thread(HoldObserver observer);

class ProgramMutex {
 public:
  // Runs f() under the lock and returns its result. An exception from f releases the lock.
  template <class F>
  decltype(auto) run(F&& f) {
    detail::HeldMark mark;
    std::unique_lock<std::mutex> lock(mutex_);
    if (HoldObserver observe = detail::hold_observer()) {
      const auto taken = std::chrono::steady_clock::now();
      struct Report {
        HoldObserver observe;
        std::chrono::steady_clock::time_point taken;
        ~Report() { observe(std::chrono::steady_clock::now() - taken); }
      } report{observe, taken};
      return std::forward<F>(f)();
    }
    return std::forward<F>(f)();
  }

 private:
  std::mutex mutex_;
};

// A value behind its own ProgramMutex, shared by reference count: copies of a Shared refer
// to the same value, which lives as long as the last copy.
template <class T>
class Shared {
 public:
  Shared() : cell_(std::make_shared<Cell>()) {}
  explicit Shared(T value) : cell_(std::make_shared<Cell>(std::move(value))) {}

  // Runs f(value) under the value's lock; keep f short and free of other locks.
  template <class F>
  decltype(auto) with(F&& f) const {
    Cell& cell = *cell_;
    return cell.mutex.run([&]() -> decltype(auto) { return std::forward<F>(f)(cell.value); });
  }

  // A copy of the whole value, taken under the lock.
  T copy() const {
    return with([](const T& v) { return v; });
  }

  long use_count() const { return cell_.use_count(); }

 private:
  struct Cell {
    Cell() = default;
    explicit Cell(T v) : value(std::move(v)) {}
    mutable ProgramMutex mutex;
    T value;
  };
  std::shared_ptr<Cell> cell_;
};

}  // namespace koral
