/*
 * Holds the per-thread state behind ProgramMutex: accessors return references to thread_local
 * variables, so each thread counts its own locks and has its own observer without any
 * synchronisation.
 */
#include "platform/shared.hpp"

#include <cstdio>
#include <exception>

namespace koral {

namespace detail {

int& program_locks_held() {
  thread_local int held = 0;
  return held;
}

void second_program_lock() {
  std::fputs("internal error: a thread asked for a second program lock while holding one\n",
             stderr);
  std::terminate();
}

HoldObserver& hold_observer() {
  thread_local HoldObserver observer = nullptr;
  return observer;
}

}  // namespace detail

void observe_holds_on_this_thread(HoldObserver observer) { detail::hold_observer() = observer; }

}  // namespace koral
