// A fresh Wine prefix of a test's own: made before the program under test starts, so that its
// making is not timed with it, its server kept up for the test's life (a server that ends
// between two programs can leave the next one unstarted) and ended with the prefix.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace koral::test {

class FreshWinePrefix {
 public:
  // `display` empty: the desktop is made without one.
  FreshWinePrefix(const std::filesystem::path& wine, const std::filesystem::path& folder,
                  const std::string& display)
      : wine_(wine), path_(folder / "prefix"), log_(folder / "wineboot.txt") {
    std::filesystem::create_directories(path_);
    run({server().string(), "-p"});
    std::vector<std::string> boot = {wine_.string(), "wineboot", "--init"};
    ready_ = run(boot, display).exited_with(0);
  }
  ~FreshWinePrefix() { run({server().string(), "-k"}); }
  FreshWinePrefix(const FreshWinePrefix&) = delete;
  FreshWinePrefix& operator=(const FreshWinePrefix&) = delete;

  bool ready() const { return ready_; }
  std::string log() const { return read_file(log_); }
  const std::filesystem::path& path() const { return path_; }

  // What a program run in the prefix needs in its environment.
  std::vector<std::string> env() const {
    return {"WINEPREFIX=" + path_.string(), "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
  }

 private:
  std::filesystem::path server() const { return wine_.parent_path() / "wineserver"; }

  ExitStatus run(const std::vector<std::string>& argv, const std::string& display = {}) {
    SpawnOptions options;
    options.argv = argv;
    options.env_set = env();
    if (display.empty()) {
      options.env_unset = {"DISPLAY"};
    } else {
      options.env_set.push_back("DISPLAY=" + display);
    }
    options.stdout_file = log_;
    return ChildProcess::spawn(options).wait(std::chrono::seconds(120));
  }

  std::filesystem::path wine_;
  std::filesystem::path path_;
  std::filesystem::path log_;
  bool ready_ = false;
};

}  // namespace koral::test
