/*
 * Tests Shared, a handle whose copies refer to one value behind a lock. with() runs a function on
 * the value while the lock is held, and copy() reads it under the same lock. Covered are sharing,
 * exclusion between threads, release after an exception, the ban on holding two such locks at
 * once, and the per-thread observer of hold times.
 */
#include "platform/shared.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace koral {
namespace {

TEST(Shared, CopiesReferToOneValue) {
  Shared<int> a(1);
  Shared<int> b = a;
  b.with([](int& v) { v = 5; });
  EXPECT_EQ(a.copy(), 5);
  EXPECT_EQ(a.use_count(), 2);
}

TEST(Shared, UpdatesFromManyThreadsAreSerialised) {
  Shared<long> total(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread captures a copy of the handle, not of the number. The sum reaches 4 * 10000 =
    // 40000 only if no increment is lost.
    threads.emplace_back([total] {
      for (int i = 0; i < 10000; ++i) total.with([](long& v) { ++v; });
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(total.copy(), 40000);
}

TEST(Shared, AnExceptionReleasesTheLock) {
  Shared<int> a(0);
  EXPECT_THROW(a.with([](int&) { throw std::runtime_error("x"); }), std::runtime_error);
  // This second hold can succeed only if the throwing one gave the lock back.
  EXPECT_EQ(a.with([](int& v) { return ++v; }), 1);
}

TEST(SharedDeathTest, HoldingTwoProgramLocksStopsTheProgram) {
  Shared<int> a(0);
  Shared<int> b(0);
  // The two locks belong to different objects; nesting them on one thread is enough to end the
  // program, which rules out deadlocks from taking locks in opposite orders.
  EXPECT_DEATH(a.with([&](int&) { b.with([](int&) {}); }), "second program lock");
}

}  // namespace
}  // namespace koral

namespace koral {
namespace {

// A function rather than a captured vector, so that the observer lambda needs no capture. Each
// thread has its own list.
std::vector<std::chrono::steady_clock::duration>& observed() {
  thread_local std::vector<std::chrono::steady_clock::duration> holds;
  return holds;
}

TEST(Shared, AnObserverHearsEveryHoldOfItsOwnThreadOnly) {
  Shared<int> value(0);
  observe_holds_on_this_thread([](std::chrono::steady_clock::duration d) {
    observed().push_back(d);
  });
  value.with([](int& v) {
    ++v;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  std::thread([&] { value.with([](int& v) { ++v; }); }).join();
  EXPECT_EQ(value.copy(), 2);  // the copy is a hold too
  observe_holds_on_this_thread(nullptr);
  value.with([](int& v) { ++v; });
  // Two holds are expected: the first with() and the copy(). The other thread's hold and the one
  // after the observer was removed are not heard.
  ASSERT_EQ(observed().size(), 2u);
  EXPECT_GE(observed()[0], std::chrono::milliseconds(2));
}

}  // namespace
}  // namespace koral
