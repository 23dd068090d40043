// Counts every allocation of the process, so it lives in an executable of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "morse/keying.hpp"
#include "morse/morse_decoder.hpp"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace koral {
namespace {

// The decoder runs for every carrier 200 times a second; it must never allocate, not even
// when a mark ends or a character is emitted.
TEST(MorseStep, NeverAllocates) {
  const test::Keying keying{.dit = 12};
  std::vector<float> levels =
      test::key_levels(test::morse_script("PARIS PARIS CQ DE QJ8WVN K 73 TU"), keying, 100);
  // A long run of elements without a character gap, and a broken level.
  const std::vector<float> run = test::key_levels(std::string(200, '.'), keying);
  levels.insert(levels.end(), run.begin(), run.end());
  levels.push_back(std::numeric_limits<float>::quiet_NaN());
  levels.insert(levels.end(), 1000, keying.space_db);

  MorseDecoder d(keying.mark_db, 0);
  std::vector<uint32_t> codes;
  codes.reserve(8);
  std::size_t emitted = 0;
  const long before = allocations.load();
  for (float x : levels) {
    codes.clear();
    morse_step(d, x, codes);
    emitted += codes.size();
  }
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_GT(emitted, 30u);
  EXPECT_EQ(d.marks.size(), MAX_MARKS);
}

}  // namespace
}  // namespace koral
