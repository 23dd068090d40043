// A run of a built program as a user starts it: an argument vector, a fresh HOME and runtime
// folder of its own, the test's X display and sound server (or none), its standard output and
// error kept in files of the run's folder. GTK's settings stay in memory.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace koral::test {

class PulseServer;

struct ProgramSurroundings {
  std::string display;                 // empty: DISPLAY unset
  const PulseServer* pulse = nullptr;  // none: a sound server that does not exist
  std::vector<std::string> env_set;    // further "NAME=value" entries
  std::vector<std::string> env_unset;
};

class ProgramRun {
 public:
  ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& args,
             const ProgramSurroundings& surroundings);
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool started() const { return child_.started(); }
  const std::filesystem::path& home() const { return home_; }
  const TempDir& folder() const { return folder_; }
  std::string out() const;
  std::string err() const;

  bool running() { return child_.running(); }
  // Waits for the end (killing the program after `limit`).
  ExitStatus wait(std::chrono::milliseconds limit);
  // Waits until the standard output holds `text`; false when the program ends or `limit`
  // passes first.
  bool wait_for_output(const std::string& text,
                       std::chrono::milliseconds limit = std::chrono::seconds(60));
  // Everything the run printed, for a failure's message.
  std::string report() const;

 private:
  TempDir folder_;
  std::filesystem::path home_;
  ChildProcess child_;
};

}  // namespace koral::test
