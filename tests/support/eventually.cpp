/*
 * Polls the condition every 20 ms against the steady clock, so changes of the system time neither
 * shorten nor stretch a wait.
 */
#include "support/eventually.hpp"

#include <thread>

namespace koral::test {

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

}  // namespace koral::test
