// Kept apart from the tests, so that the compiler never sees these operators inlined beside
// the library's allocations.
#include "support/alloc/allocation_count.hpp"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {
std::atomic<long> allocations{0};
std::atomic<std::size_t> largest_allowed{std::numeric_limits<std::size_t>::max()};
// Allocations of this thread still to come before the chosen one; 0 when none is chosen.
thread_local long t_until_failure = 0;
thread_local bool t_failed = false;
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (size > largest_allowed.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (t_until_failure > 0 && --t_until_failure == 0) {
    t_failed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Every other form that pairs with these, so that no allocation leaves through another
// library's delete (the sanitizers bring their own forms).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace koral::test {

long allocation_count() { return allocations.load(std::memory_order_relaxed); }

AllocationLimit::AllocationLimit(std::size_t bytes) { largest_allowed.store(bytes); }
AllocationLimit::~AllocationLimit() {
  largest_allowed.store(std::numeric_limits<std::size_t>::max());
}

FailingAllocation::FailingAllocation(long n) {
  t_failed = false;
  t_until_failure = n;
}
FailingAllocation::~FailingAllocation() { t_until_failure = 0; }
bool FailingAllocation::reached() const { return t_failed; }

}  // namespace koral::test
