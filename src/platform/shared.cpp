#include "platform/shared.hpp"

#include <cstdio>
#include <exception>

namespace koral::detail {

int& program_locks_held() {
  thread_local int held = 0;
  return held;
}

void second_program_lock() {
  std::fputs("internal error: a thread asked for a second program lock while holding one\n",
             stderr);
  std::terminate();
}

}  // namespace koral::detail
