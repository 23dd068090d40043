// Counts every allocation of the process. A test executable that calls allocation_count()
// links this object, whose global operator new replaces the library's; executables that do
// not call it keep the library's own.
#pragma once

namespace koral::test {

long allocation_count();

}  // namespace koral::test
