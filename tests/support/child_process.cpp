/*
 * Starts programs with a chosen environment and output files, then follows them to their end. A
 * positive pid_ means a child still to be reaped; reap() is the one place that collects its
 * status, and running(), wait() and stop() all go through it. The destructor stops a child that
 * still runs, so none outlives its owner.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "support/temp_dir.hpp"

extern char** environ;

namespace koral::test {

namespace {

using namespace std::chrono_literals;

// An entry without '=' comes back whole, so env_unset can hold bare names.
std::string env_key(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

ChildProcess ChildProcess::spawn(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& extra_env,
                                 const std::filesystem::path& log) {
  SpawnOptions options;
  options.argv = argv;
  options.env_set = extra_env;
  options.stdout_file = log;
  return spawn(options);
}

ChildProcess ChildProcess::spawn(const SpawnOptions& options) {
  ChildProcess child;
  if (options.argv.empty()) return child;
  std::vector<std::string> env_text(options.env_set);
  // The caller's entries replace inherited ones of the same key: with LANG=C in env_set, an
  // inherited LANG=it_IT is dropped instead of appearing twice.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const auto key = env_key(entry);
    const auto same = [&](const std::string& other) { return env_key(other) == key; };
    if (std::any_of(options.env_set.begin(), options.env_set.end(), same) ||
        std::any_of(options.env_unset.begin(), options.env_unset.end(), same)) {
      continue;
    }
    env_text.push_back(entry);
  }
  std::vector<char*> args;
  args.reserve(options.argv.size() + 1);
  // These pointers borrow the strings' own storage, so options.argv and env_text must stay
  // unchanged until the spawn call returns.
  for (const auto& a : options.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  env.reserve(env_text.size() + 1);
  for (const auto& e : env_text) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  const std::string out = options.stdout_file.empty() ? "/dev/null" : options.stdout_file.string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (options.stderr_file.empty()) {
    // The actions run in the order added, so descriptor 1 is already the output file when 2
    // becomes a copy of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, options.stderr_file.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
  }
  // Added last, so a pair that targets 0, 1 or 2 overrides the redirection above.
  for (const auto& [from, to] : options.pass_fds) {
    posix_spawn_file_actions_adddup2(&actions, from, to);
  }
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data()) == 0) {
    child.pid_ = pid;
    child.started_ = true;
  }
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      started_(std::exchange(other.started_, false)),
      status_(std::move(other.status_)) {}

// The child held so far is stopped before its pid is overwritten, else nothing could reap it any
// more.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    stop();
    pid_ = std::exchange(other.pid_, -1);
    started_ = std::exchange(other.started_, false);
    status_ = std::move(other.status_);
  }
  return *this;
}

ChildProcess::~ChildProcess() { stop(); }

// Returns true when no child is left to wait for. With WNOHANG, waitpid gives 0 while the child
// still runs; with 0 as options the call blocks until it ends.
bool ChildProcess::reap(int options) {
  if (pid_ <= 0) return true;
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, options);
  if (done == 0) return false;
  if (done == pid_) {
    if (WIFEXITED(status)) {
      status_ = ExitStatus{ExitStatus::How::Exited, WEXITSTATUS(status)};
    } else if (WIFSIGNALED(status)) {
      status_ = ExitStatus{ExitStatus::How::Signalled, WTERMSIG(status)};
    }
  }
  // Once reaped, the pid may be reused by the system, so it is forgotten here and stop() can't
  // signal a stranger.
  pid_ = -1;
  return true;
}

bool ChildProcess::running() { return !reap(WNOHANG); }

ExitStatus ChildProcess::wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (running()) {
    if (std::chrono::steady_clock::now() >= end) {
      stop();
      // Set after stop(), whose reap() has just recorded how the child ended, so that the caller
      // sees the timeout instead.
      status_ = ExitStatus{ExitStatus::How::TimedOut, 0};
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  return status_.value_or(ExitStatus{});
}

// Asks with SIGTERM first and polls 500 times at 10 ms, about 5 seconds, before SIGKILL. A wait()
// that times out can therefore last that much longer than its limit.
void ChildProcess::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  for (int i = 0; i < 500; ++i) {
    if (!running()) return;
    std::this_thread::sleep_for(10ms);
  }
  ::kill(pid_, SIGKILL);
  reap(0);
}

ProgramOutput run_program(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env_set,
                          std::chrono::milliseconds limit) {
  // Declared before the child, so it is destroyed after it and the output files' folder outlasts
  // the process.
  TempDir folder;
  SpawnOptions options;
  options.argv = argv;
  options.env_set = env_set;
  options.stdout_file = folder / "out";
  options.stderr_file = folder / "err";
  ChildProcess child = ChildProcess::spawn(options);
  ProgramOutput result;
  if (!child.started()) {
    // 127 is also what a shell reports for a command it can't find.
    result.status = ExitStatus{ExitStatus::How::Exited, 127};
    return result;
  }
  result.status = child.wait(limit);
  result.out = read_file(folder / "out");
  return result;
}

}  // namespace koral::test
