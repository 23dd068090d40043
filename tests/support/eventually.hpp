// Waiting in the tests for a condition, never for a fixed time: the condition is looked at
// again and again until it holds. The limit only ends a wait that would otherwise hang; it lies
// far beyond what a loaded machine needs, so that no test depends on how fast the machine is.
#pragma once

#include <chrono>
#include <functional>

namespace koral::test {

inline constexpr std::chrono::milliseconds WAIT_LIMIT = std::chrono::seconds(60);

// True as soon as `done` gives true; false when `limit` passed first (`done` is asked once more
// at the limit).
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = WAIT_LIMIT);

}  // namespace koral::test
