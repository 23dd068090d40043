// Work of a test done in a child process of its own (forked, not started anew), for what would
// change the whole test process: a file-size limit, a mount namespace with a small file system.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "support/child_process.hpp"

namespace koral::test {

// The exit status of a child whose work found it could not be done here.
inline constexpr int CHILD_SKIPPED = 77;

// Runs `work` in a forked child of this test process, which must have no thread but its own
// (a thread sanitizer refuses threads after a fork of more), and waits for the child's end
// (killing it after `limit`). The child's assertions report as usual; it exits with 0 when the
// test has no failure, 1 when it has, CHILD_SKIPPED when `work` called skip_child().
ExitStatus run_in_child(const std::function<void()>& work,
                        std::chrono::milliseconds limit = std::chrono::seconds(60));

// In the child: ends it at once as skipped, saying why.
[[noreturn]] void skip_child(const char* why);

// In the child: files of this process cannot grow beyond `bytes`; SIGXFSZ is ignored, so a write
// past the limit fails (EFBIG) instead of ending the process, as for a program whose folder has a
// quota. A later call with a larger value gives the room back.
void limit_file_size(std::uint64_t bytes);

// In the child: a file system of `bytes` mounted over `folder` in a mount namespace of this
// process alone, so that it fills up as a small disk does. False when the system allows none.
bool mount_small_file_system(const std::filesystem::path& folder, std::uint64_t bytes);

}  // namespace koral::test
