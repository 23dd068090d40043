// File permissions as a user meets them, also in a test that runs as root: the body runs on a
// thread of its own without the powers that pass over a file's permission bits (Linux keeps
// these per thread, and threads started from there inherit the lack).
#pragma once

#include <functional>

namespace koral::test {

// Runs `body` on such a thread and waits for it. False, without running it, where the powers
// cannot be dropped (or the system has no such thing).
bool as_plain_user(const std::function<void()>& body);

}  // namespace koral::test
