/*
 * Runs a body on a new thread that has first given up three capabilities, while the calling thread
 * keeps its own. Off Linux the drop reports failure, so the body is not run.
 */
#include "support/plain_user.hpp"

#include <thread>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace koral::test {

namespace {

#ifdef __linux__
// Clears the calling thread's reading, searching and writing past permission bits.
bool drop_overrides() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};  // 0: this thread
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    // The capabilities span two 32-bit words: the index picks the word, the mask the bit.
    data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}
#else
bool drop_overrides() { return false; }
#endif

}  // namespace

bool as_plain_user(const std::function<void()>& body) {
  bool ran = false;
  std::thread thread([&] {
    if (!drop_overrides()) return;
    ran = true;
    body();
  });
  thread.join();
  return ran;
}

}  // namespace koral::test
