// Counts every allocation of the process: the library koral_test_alloc replaces the global
// operator new of every executable that links it.
#pragma once

namespace koral::test {

long allocation_count();

}  // namespace koral::test
