// A run of a built program as a user starts it: an argument vector, a fresh HOME and runtime
// folder of its own, the test's X display and sound server (or none), its standard output and
// error kept in files of the run's folder. GTK's settings stay in memory. A program on the
// window shell reports the frames it draws to a file of the run's folder, so that the test can
// wait for its frames instead of for the clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

namespace koral::test {

class PulseServer;

// A whole unattended run of the program (screenshot mode: 12 s of signal made at start, then
// frames until the waterfall is full and decoders run, and 120 more), however loaded the
// machine; only a run that hangs takes longer.
inline constexpr std::chrono::milliseconds RUN_LIMIT = std::chrono::seconds(180);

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
  ExitStatus wait(std::chrono::milliseconds limit = WAIT_LIMIT);
  // Waits until the standard output holds `text`; false when the program ends or `limit`
  // passes first.
  bool wait_for_output(const std::string& text, std::chrono::milliseconds limit = WAIT_LIMIT);

  // The frames its window has drawn so far; 0 before the first.
  std::uint64_t frames() const;
  // Waits until the window has drawn `count` frames more than it had; false when the program
  // ends first.
  bool wait_frames(std::uint64_t count);
  // Waits until the window has drawn its first frame.
  bool wait_first_frame();
  // After an input (which the X server has already handed on): waits until the program's frames
  // have taken it in and drawn what it changed. The frame under way may have read its input
  // before the input came, the next one reads it; a click acts in the frame after that, which
  // sees the button released; what it opens is laid out in one more frame and drawn in the
  // last.
  static constexpr std::uint64_t INPUT_FRAMES = 5;
  bool settle() { return wait_frames(INPUT_FRAMES); }
  // Everything the run printed, for a failure's message.
  std::string report() const;

 private:
  std::filesystem::path frame_file() const;

  TempDir folder_;
  std::filesystem::path home_;
  ChildProcess child_;
};

}  // namespace koral::test
