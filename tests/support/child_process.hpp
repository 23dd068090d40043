// A child process of the test, started with an argument vector (never through a shell) and
// ended when dropped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace koral::test {

// How a child process ended.
struct ExitStatus {
  enum class How { Exited, Signalled, TimedOut };
  How how = How::TimedOut;
  int value = 0;  // the exit code, or the signal's number

  bool exited_with(int code) const { return how == How::Exited && value == code; }
  std::string describe() const;
};

struct SpawnOptions {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH
  // Variables set ("NAME=value") or removed ("NAME") in the child; the rest is inherited.
  std::vector<std::string> env_set;
  std::vector<std::string> env_unset;
  std::filesystem::path stdout_file;  // empty: /dev/null
  std::filesystem::path stderr_file;  // empty: the same as stdout
  // Descriptors of the test process that the child gets under a number of its own.
  std::vector<std::pair<int, int>> pass_fds;  // {parent descriptor, child descriptor}
};

// A child process that is ended (SIGTERM, then SIGKILL) when dropped.
class ChildProcess {
 public:
  ChildProcess() = default;
  // Output goes to `log`. Gives an object that does not run when the spawn fails.
  static ChildProcess spawn(const std::vector<std::string>& argv,
                            const std::vector<std::string>& extra_env,
                            const std::filesystem::path& log);
  static ChildProcess spawn(const SpawnOptions& options);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ~ChildProcess();

  bool started() const { return started_; }
  pid_t pid() const { return pid_; }
  bool running();
  // Waits for the process to end by itself; when `limit` passes first it is killed and the
  // status says it timed out.
  ExitStatus wait(std::chrono::milliseconds limit);
  void stop();

 private:
  bool reap(int options);

  pid_t pid_ = -1;
  bool started_ = false;
  std::optional<ExitStatus> status_;
};

// Runs a program to its end (killing it after `limit`) and gives its status and its standard
// output; its standard error goes to `log` when one is given, else is dropped.
struct ProgramOutput {
  ExitStatus status;
  std::string out;
};
ProgramOutput run_program(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env_set, std::chrono::milliseconds limit);

}  // namespace koral::test
