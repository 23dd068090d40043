// Counts every allocation of the process, and can make the large ones fail: the library
// koral_test_alloc replaces the global operator new of every executable that links it.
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

}  // namespace koral::test
