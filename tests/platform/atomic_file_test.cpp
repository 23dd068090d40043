#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fifo.hpp"
#include "support/temp_dir.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace koral {
namespace {

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives no fixed order, so the names are sorted to be comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, CreatesAndReplacesAFileLeavingNothingElseBehind) {
  test::TempDir dir;
  const auto file = dir / "settings.json";
  // The explicit length keeps the zero byte and what follows; built from the literal alone, the
  // string would end after twelve bytes.
  const std::string first("{\n  \"a\": 1\n}\0x", 15);
  ASSERT_TRUE(write_file_atomically(file, first));
  EXPECT_EQ(test::read_file(file), first);

  ASSERT_TRUE(write_file_atomically(file, "[]"));
  EXPECT_EQ(test::read_file(file), "[]");
  ASSERT_TRUE(write_file_atomically(file, ""));
  EXPECT_EQ(test::read_file(file), "");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});
}

TEST(AtomicFile, AFailedWriteLeavesTheFolderAsItWas) {
  test::TempDir dir;
  // The target is a folder: the rename over it fails after the temporary file was written.
  std::filesystem::create_directory(dir / "callsigns.json");
  const Status over_folder = write_file_atomically(dir / "callsigns.json", "[]");
  ASSERT_FALSE(over_folder);
  EXPECT_TRUE(over_folder.error().ends_with(": È una cartella")) << over_folder.error();
  // The temporary file has to be removed when the rename fails, or each failed save would add
  // another.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"callsigns.json"});
  EXPECT_TRUE(std::filesystem::is_directory(dir / "callsigns.json"));

  // The message names the file and says, in the user's words, what the system said.
  const Status missing_folder = write_file_atomically(dir / "absent" / "x.json", "[]");
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error(), "Impossibile scrivere il file " +
                                        (dir / "absent" / "x.json").string() +
                                        ": File o cartella inesistente");
}

TEST(AtomicFile, ReadsRegularFilesWholeAndNothingElse) {
  test::TempDir dir;
  // The byte order mark and the zero byte must come back unchanged: reading neither strips nor
  // stops at anything.
  const std::string bytes("\xEF\xBB\xBF{\0}", 6);
  const auto file = dir.write("a.json", bytes);
  const Result<std::string> read = read_whole_file(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value(), bytes);

  EXPECT_FALSE(read_whole_file(dir / "missing.json"));
  EXPECT_FALSE(read_whole_file(dir.path()));
}

// A file beyond the limit is refused, without being read: a 2 GiB settings.json blanked the
// window for 12 s and took 3.9 GB.
TEST(AtomicFile, AFileBeyondTheLimitIsNotRead) {
  test::TempDir dir;
  const auto file = dir.write("a.json", std::string(1000, 'x'));
  EXPECT_TRUE(read_whole_file(file, 1000));
  EXPECT_FALSE(read_whole_file(file, 999));
  const auto huge = dir.write("huge.json", "");
  std::filesystem::resize_file(huge, std::uint64_t{2} << 30);  // sparse: no disk taken
  EXPECT_FALSE(read_whole_file(huge, DATA_FILE_MAX_BYTES));
}

// Windows makes symbolic links only for administrators or in its developer mode, and Wine
// makes none.
bool makes_links(const test::TempDir& dir) {
  std::error_code ec;
  std::filesystem::create_symlink("nowhere", dir / "probe-link", ec);
  if (ec) return false;
  std::filesystem::remove(dir / "probe-link");
  return true;
}

TEST(AtomicFile, WritesThroughALinkToItsTarget) {
  test::TempDir dir;
  if (!makes_links(dir)) GTEST_SKIP() << "this system makes no symbolic links for this user";
  std::filesystem::create_directory(dir / "elsewhere");
  const auto target = dir.write("elsewhere/real.json", "old");
  // A relative link, then a link to that link.
  std::filesystem::create_symlink(std::filesystem::path("elsewhere") / "real.json",
                                  dir / "settings.json");
  std::filesystem::create_symlink("settings.json", dir / "again.json");
  for (const char* name : {"settings.json", "again.json"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(write_file_atomically(dir / name, name));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / name));
    EXPECT_EQ(test::read_file(target), name);
  }
  EXPECT_EQ(names_in(dir / "elsewhere"), std::vector<std::string>{"real.json"});

  // A dangling link makes its target; links in a circle make nothing.
  std::filesystem::create_symlink("new.json", dir / "dangling.json");
  ASSERT_TRUE(write_file_atomically(dir / "dangling.json", "made"));
  EXPECT_EQ(test::read_file(dir / "new.json"), "made");
  std::filesystem::create_symlink("b.json", dir / "a.json");
  std::filesystem::create_symlink("a.json", dir / "b.json");
  EXPECT_FALSE(write_file_atomically(dir / "a.json", "x"));
}

#ifndef _WIN32
TEST(AtomicFile, TheReplacedFileKeepsItsPermissions) {
  using std::filesystem::perms;
  test::TempDir dir;
  for (const perms bits : {perms::owner_read | perms::owner_write,
                           perms::owner_read | perms::owner_write | perms::group_read}) {
    const auto file = dir.write("settings.json", "old");
    std::filesystem::permissions(file, bits);
    ASSERT_TRUE(write_file_atomically(file, "new"));
    EXPECT_EQ(test::read_file(file), "new");
    EXPECT_EQ(std::filesystem::status(file).permissions(), bits);
  }
}
#endif

#ifndef _WIN32
// A settings file that is, or leads to, a pipe or a device: a save must never put a file in its
// place (run as root, one replaced /dev/zero), and a read must neither wait for a writer nor
// take the device's endless bytes.
TEST(AtomicFile, ATargetThatIsNoRegularFileIsNeitherReadNorReplaced) {
  test::TempDir dir;
  ASSERT_TRUE(test::make_fifo(dir / "pipe.json"));
  std::filesystem::create_symlink("pipe.json", dir / "to_pipe.json");
  std::vector<std::string> names{"pipe.json", "to_pipe.json"};
  // A device of its own, where the system lets the test make one: never the machine's.
  if (::mknod((dir / "zero").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0) {
    std::filesystem::create_symlink("zero", dir / "to_zero.json");
    names.push_back("to_zero.json");
  }
  const auto kinds = [&] {
    std::vector<std::filesystem::file_type> out;
    for (const auto& name : names) out.push_back(std::filesystem::status(dir / name).type());
    return out;
  };
  const auto before = kinds();
  const std::vector<std::string> listed = names_in(dir.path());
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const Status saved = write_file_atomically(dir / name, "{}");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "Impossibile scrivere il file " + (dir / name).string() +
                                 ": Non è un file ordinario");
    EXPECT_FALSE(read_whole_file(dir / name));
  }
  EXPECT_EQ(kinds(), before);
  EXPECT_EQ(names_in(dir.path()), listed);
}
#endif

TEST(AtomicFile, TemporaryFilesLeftByACrashGoAtTheNextSave) {
  test::TempDir dir;
  dir.write("settings.json.0123456789abcdef.tmp", "left by a crash");
  dir.write("settings.json.fedcba9876543210.tmp", "left by another");
  // Not the program's own temporary files of this target: they stay.
  dir.write("callsigns.json.0123456789abcdef.tmp", "another target's");
  dir.write("settings.json.notes.tmp", "the user's");
  std::vector<std::string> kept = {"callsigns.json.0123456789abcdef.tmp", "settings.json",
                                   "settings.json.notes.tmp"};
#ifndef _WIN32
  // Windows' names do not differ by case: this one would be the first stale file.
  dir.write("settings.json.0123456789ABCDEF.tmp", "the user's");
  kept.insert(kept.begin() + 2, "settings.json.0123456789ABCDEF.tmp");
#endif
  ASSERT_TRUE(write_file_atomically(dir / "settings.json", "{}"));
  EXPECT_EQ(names_in(dir.path()), kept);
}

TEST(AtomicFile, SettingAsideMovesTheFileToItsBakAndLeavesEverythingElse) {
  test::TempDir dir;
  const auto file = dir / "settings.json";
  EXPECT_TRUE(set_aside(file));  // nothing there
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});

  dir.write("settings.json", "bad");
  dir.write("settings.json.bak", "older");
  EXPECT_TRUE(set_aside(file));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json.bak"});
  EXPECT_EQ(test::read_file(dir / "settings.json.bak"), "bad");

  // Through a link: the target goes aside beside itself, and the link stays.
  if (!makes_links(dir)) GTEST_SKIP() << "this system makes no symbolic links for this user";
  dir.write("real.json", "bad too");
  std::filesystem::create_symlink("real.json", file);
  EXPECT_TRUE(set_aside(file));
  EXPECT_EQ(test::read_file(dir / "real.json.bak"), "bad too");
  EXPECT_TRUE(std::filesystem::is_symlink(file));

  // Only a file holds the user's data: a folder stays where it is.
  std::filesystem::create_directory(dir / "callsigns.json");
  EXPECT_TRUE(set_aside(dir / "callsigns.json"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "callsigns.json"));

  // A backup that cannot be replaced: the file stays, and the system's reason is given.
  dir.write("calls.json", "kept");
  std::filesystem::create_directories(dir / "calls.json.bak" / "full");
  const Status refused = set_aside(dir / "calls.json");
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().empty());
  EXPECT_EQ(test::read_file(dir / "calls.json"), "kept");
}

}  // namespace
}  // namespace koral
