/*
 * Starts a program with its home, runtime folder and output files redirected into the run's own
 * temporary folder. The constructor does the setting up: it makes the folders, collects the
 * variables to set and to unset, and spawns the child. From then on the two output files link the
 * program to the test: out() and err() read them afresh at each call, wait_for_output() polls the
 * first, and report() joins both.
 */
#include "support/program_run.hpp"

#include <thread>

#include "support/pulse_server.hpp"

namespace koral::test {

ProgramRun::ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const ProgramSurroundings& surroundings)
    : home_(folder_ / "home") {
  const auto runtime = folder_ / "runtime";
  std::error_code ec;
  std::filesystem::create_directories(home_, ec);
  std::filesystem::create_directories(runtime, ec);
  // An XDG runtime folder has to be open to its owner alone, whatever the umask gave it.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, ec);

  SpawnOptions options;
  options.argv = {program.string()};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env_set = {"HOME=" + home_.string(), "XDG_RUNTIME_DIR=" + runtime.string()};
  if (surroundings.pulse != nullptr) {
    for (const auto& entry : surroundings.pulse->client_env()) {
      // The server's own HOME and runtime folder are left out, so that they do not compete with
      // the run's entries set above.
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
  // Unset even when a display is given, so that GTK cannot prefer the user's Wayland session to
  // the test's X display.
  options.env_unset.push_back("WAYLAND_DISPLAY");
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
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (out().find(text) != std::string::npos) return true;
    // The program may have written the text between the look above and its end, so the file is
    // read once more before giving up.
    if (!child_.running()) return out().find(text) != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string ProgramRun::report() const {
  return "--- standard output ---\n" + out() + "--- standard error ---\n" + err();
}

}  // namespace koral::test
