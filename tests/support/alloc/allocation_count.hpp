// Counts every allocation of the process, and can make the large ones fail, or one chosen
// allocation: the library koral_test_alloc replaces the global operator new of every executable
// that links it.
#pragma once

#include <cstddef>

namespace koral::test {

long allocation_count();

// While it lives, every single allocation larger than `bytes` throws std::bad_alloc, as on a
// machine short of memory.
class AllocationLimit {
 public:
  explicit AllocationLimit(std::size_t bytes);
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
};

// While it lives, the n-th allocation (from 1) that the thread which made it asks for throws
// std::bad_alloc, once, as when memory runs out at that very point. Walking n from 1 until
// reached() stays false takes a failure through every allocation of a piece of code.
class FailingAllocation {
 public:
  explicit FailingAllocation(long n);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // The chosen allocation came, and failed.
  bool reached() const;
};

}  // namespace koral::test
