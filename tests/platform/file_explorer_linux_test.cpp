#include "platform/file_explorer.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/argument_file.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// A stand-in for the explorer, first on PATH: it writes its arguments to a file, each ended by
// a NUL byte, and the descriptors it was started with (as `ls -l` shows their targets) to
// another, and ends.
class FakeExplorer {
 public:
  FakeExplorer() {
    const auto script = folder_.write("xdg-open",
                                      "#!/bin/sh\n"
                                      "here=\"$(dirname \"$0\")\"\n"
                                      "ls -l /proc/$$/fd/ > \"$here/fds\"\n"
                                      "printf '%s\\0' \"$@\" > \"$here/args.tmp\"\n"
                                      "mv \"$here/args.tmp\" \"$here/args\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const char* old = std::getenv("PATH");
    path_.emplace("PATH", folder_.path().string() + ":" + (old ? old : "/usr/bin:/bin"));
  }

  // The arguments of its run, once it has made one.
  std::optional<std::vector<std::string>> arguments(std::chrono::seconds limit = 20s) const {
    return test::wait_for_arguments(folder_ / "args", limit);
  }

  // The descriptors of its run; call once arguments() has come.
  std::string descriptors() const { return test::read_file(folder_ / "fds"); }

  const test::TempDir& folder() const { return folder_; }

 private:
  test::TempDir folder_;
  std::optional<test::ScopedEnv> path_;
};

// Children of this process, running or ended and not yet collected.
std::vector<std::string> child_states() {
  std::vector<std::string> states;
  const std::string parent = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (name) state ppid ...: the name may hold spaces, so read after its closing bracket.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state, ppid;
    rest >> state >> ppid;
    if (ppid == parent) states.push_back(entry.path().filename().string() + " " + state);
  }
  return states;
}

bool no_children_within(std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (child_states().empty()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

TEST(FileExplorer, ThePathArrivesAsOneArgumentAndTheEndedExplorerIsCollected) {
  FakeExplorer explorer;
  const auto target = explorer.folder() / "-Cartella con spazi";
  std::filesystem::create_directory(target);
  ASSERT_TRUE(open_in_explorer(target));
  EXPECT_THAT(explorer.arguments(), ::testing::Optional(ElementsAre(target.string())));
  EXPECT_TRUE(no_children_within(20s)) << ::testing::PrintToString(child_states());
}

TEST(FileExplorer, ARelativeNameThatLooksLikeAnOptionGoesOverAsAnAbsolutePath) {
  FakeExplorer explorer;
  ASSERT_TRUE(open_in_explorer("--help me"));
  const auto expected = (std::filesystem::current_path() / "--help me").string();
  EXPECT_THAT(explorer.arguments(), ::testing::Optional(ElementsAre(expected)));
  EXPECT_TRUE(no_children_within(20s)) << ::testing::PrintToString(child_states());
}

TEST(FileExplorer, TheExplorerInheritsNoDescriptorOfTheProgram) {
  FakeExplorer explorer;
  // A descriptor left open for a started program, as a library may leave one.
  const auto kept = explorer.folder().write("kept-open.wav", "RIFF");
  const int fd = ::open(kept.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(open_in_explorer(explorer.folder().path()));
  ASSERT_TRUE(explorer.arguments().has_value());
  ::close(fd);
  const std::string fds = explorer.descriptors();
  EXPECT_THAT(fds, ::testing::HasSubstr("/dev/null"));  // its standard input
  EXPECT_THAT(fds, ::testing::Not(::testing::HasSubstr(kept.string()))) << fds;
  EXPECT_TRUE(no_children_within(20s)) << ::testing::PrintToString(child_states());
}

TEST(FileExplorer, WithoutAnExplorerNothingStarts) {
  test::TempDir empty;
  test::ScopedEnv path("PATH", empty.path().string());
  EXPECT_FALSE(open_in_explorer(empty.path()));
  EXPECT_TRUE(child_states().empty());
}

}  // namespace
}  // namespace koral
