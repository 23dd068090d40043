// Windows has no fork: the work that needs a child of its own (a file-size limit, a small file
// system of its own) is not done, and the run says so as a child that skipped it would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/in_child.hpp"

namespace koral::test {

ExitStatus run_in_child(const std::function<void()>& /*work*/, std::chrono::milliseconds) {
  std::printf("skipped: Windows forks no child, where this part of the test would run\n");
  return ExitStatus{ExitStatus::How::Exited, CHILD_SKIPPED};
}

void skip_child(const char* why) {
  std::printf("skipped in the child: %s\n", why);
  std::fflush(nullptr);
  std::_Exit(CHILD_SKIPPED);
}

void limit_file_size(std::uint64_t) { ADD_FAILURE() << "no file-size limit on Windows"; }

bool mount_small_file_system(const std::filesystem::path&, std::uint64_t) { return false; }

}  // namespace koral::test
