/*
 * Runs a piece of work in a forked copy of the test process and turns the copy's end into an
 * ExitStatus. The parent polls for that end until a deadline; the child leaves through end_child
 * whether its work returns or skips, so it does not go on into the runner's other tests. The
 * file-size limit and the mount change the process that calls them, so they belong inside the
 * work.
 */
#include "support/in_child.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace koral::test {

namespace {

using namespace std::chrono_literals;

[[noreturn]] void end_child(int status) {
  // _exit leaves stdio buffers unwritten, so they are flushed by hand first.
  std::fflush(nullptr);
  ::_exit(status);
}

bool write_text(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  // The stream buffers, so a refusal by the kernel may show only at close; the state is read after
  // it.
  out.close();
  return static_cast<bool>(out);
}

// A user namespace in which this process is root, for a system that gives mount namespaces only
// to root.
bool become_root_of_own_namespace() {
  // Both ids are read before unshare, since afterwards they have no mapping and read as the
  // overflow id.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  // An unprivileged process may write gid_map only once setgroups is denied. With uid 1000 the map
  // "0 1000 1" makes that one user root inside.
  return write_text("/proc/self/setgroups", "deny") &&
         write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

}  // namespace

ExitStatus run_in_child(const std::function<void()>& work, std::chrono::milliseconds limit) {
  // Text still buffered at the fork would be copied into the child and printed twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return ExitStatus{ExitStatus::How::Exited, 127};
  if (pid == 0) {
    work();
    end_child(::testing::Test::HasFailure() ? 1 : 0);
  }
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return ExitStatus{ExitStatus::How::Exited, WEXITSTATUS(status)};
      return ExitStatus{ExitStatus::How::Signalled, WTERMSIG(status)};
    }
    if (done < 0 && errno != EINTR) return ExitStatus{ExitStatus::How::Exited, 127};
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return ExitStatus{ExitStatus::How::TimedOut, 0};
    }
    std::this_thread::sleep_for(5ms);
  }
}

void skip_child(const char* why) {
  std::printf("skipped in the child: %s\n", why);
  end_child(CHILD_SKIPPED);
}

void limit_file_size(std::uint64_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Only the soft limit moves; the hard one stays, which lets a later call raise it again.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

bool mount_small_file_system(const std::filesystem::path& folder, std::uint64_t bytes) {
  const bool own = ::geteuid() == 0 ? ::unshare(CLONE_NEWNS) == 0 : become_root_of_own_namespace();
  if (!own) return false;
  // Nothing mounted here shows anywhere else, and nothing of elsewhere shows here.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  return ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

}  // namespace koral::test
