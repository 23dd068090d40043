/*
 * Starts a program with an environment and folders made for this run, then follows it through
 * files in the run's folder: its output, its errors and its frame count. The constructor does the
 * set-up and the spawn. The waits for text and frames poll those files and also stop when the
 * child ends, so a crash does not cost the full time limit.
 */
#include "support/program_run.hpp"

#include <charconv>
#include <thread>

#include "platform/shell/frame_report.hpp"
#include "support/pulse_server.hpp"

namespace koral::test {

ProgramRun::ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const ProgramSurroundings& surroundings)
    : home_(folder_ / "home") {
  const auto runtime = folder_ / "runtime";
  std::error_code ec;
  std::filesystem::create_directories(home_, ec);
  std::filesystem::create_directories(runtime, ec);
  // The XDG rules ask for a runtime folder that only its owner can enter.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, ec);

  SpawnOptions options;
  options.argv = {program.string()};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env_set = {"HOME=" + home_.string(), "XDG_RUNTIME_DIR=" + runtime.string()};
  if (surroundings.pulse != nullptr) {
    for (const auto& entry : surroundings.pulse->client_env()) {
      // rfind with position 0 tests for a prefix. The sound server's own HOME and runtime folder
      // are left out, so that the ones set above stay in force.
      if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0) {
        options.env_set.push_back(entry);
      }
    }
  } else {
    options.env_set.push_back("PULSE_SERVER=unix:" + (folder_ / "no-sound-server").string());
  }
  // The file dialogs keep their settings in memory instead of asking for a desktop session
  // that the test machine does not have.
  options.env_set.push_back("GSETTINGS_BACKEND=memory");
  // Everything of the user's own desktop set-up follows the fresh HOME.
  options.env_unset = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                       "XDG_STATE_HOME",  "APPDATA",       "PULSE_COOKIE"};
  if (surroundings.display.empty()) {
    options.env_unset.push_back("DISPLAY");
  } else {
    options.env_set.push_back("DISPLAY=" + surroundings.display);
  }
  options.env_unset.push_back("WAYLAND_DISPLAY");
  options.env_set.push_back(std::string(FRAME_FILE_VARIABLE) + "=" + frame_file().string());
  options.env_set.insert(options.env_set.end(), surroundings.env_set.begin(),
                         surroundings.env_set.end());
  options.env_unset.insert(options.env_unset.end(), surroundings.env_unset.begin(),
                           surroundings.env_unset.end());
  options.stdout_file = folder_ / "stdout.txt";
  options.stderr_file = folder_ / "stderr.txt";
  child_ = ChildProcess::spawn(options);
}

std::string ProgramRun::out() const { return read_file(folder_ / "stdout.txt"); }

std::string ProgramRun::err() const { return read_file(folder_ / "stderr.txt"); }

ExitStatus ProgramRun::wait(std::chrono::milliseconds limit) { return child_.wait(limit); }

bool ProgramRun::wait_for_output(const std::string& text, std::chrono::milliseconds limit) {
  const auto printed = [&] { return out().find(text) != std::string::npos; };
  eventually([&] { return printed() || !child_.running(); }, limit);
  // Looked up once more, because the program may print the text and end between the two checks of
  // the condition; the wait then stops on the ended child although the text is there.
  return printed();
}

std::filesystem::path ProgramRun::frame_file() const { return folder_ / "frames"; }

std::uint64_t ProgramRun::frames() const {
  // The shell replaces the file whole, so that what is read is always a whole count.
  const std::string text = read_file(frame_file());
  // from_chars leaves the count untouched when the text does not start with a number, so an empty
  // text reads as 0.
  std::uint64_t count = 0;
  std::from_chars(text.data(), text.data() + text.size(), count);
  return count;
}

bool ProgramRun::wait_frames(std::uint64_t count) {
  // The target counts from the frames drawn at the call: with 40 drawn and a count of 5 the wait
  // ends at 45.
  const std::uint64_t until = frames() + count;
  eventually([&] { return frames() >= until || !child_.running(); });
  return frames() >= until;
}

bool ProgramRun::wait_first_frame() {
  eventually([&] { return frames() > 0 || !child_.running(); });
  return frames() > 0;
}

std::string ProgramRun::report() const {
  // Both files are read at the call, so for a running program this holds what it has written so
  // far.
  return "--- standard output ---\n" + out() + "--- standard error ---\n" + err();
}

}  // namespace koral::test
