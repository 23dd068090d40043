/*
 * Checks which files is_64bit_dll accepts and which of several candidates find_perseus_dll_in
 * returns. Small handmade headers stand for the libraries, as the decision rests on header bytes
 * and nothing has to be loaded. The search tests build a tree of such files in a temporary folder
 * and pass its folders in, so what is installed on the machine has no effect.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pe_bytes.hpp"
#include "perseus/perseus.hpp"
#include "support/fake_perseus/fake_perseus.hpp"
#include "support/temp_dir.hpp"

namespace koral {
namespace {

using test::elf_file;
using test::pe_file;

struct HeaderCase {
  const char* what;
  std::string bytes;
  bool is_64bit;
};

TEST(Is64BitDll, ChecksTheWindowsImageHeader) {
  // With the header at 64, signature and machine take six bytes and end at 70, the shortest length
  // accepted; at 69 pe_file writes neither. For the wrapping offset, 0xFFFFFFFC + 6 is 2 in 32
  // bits and would pass a bounds check done in that width.
  const HeaderCase cases[] = {
      {"x86-64 image", test::pe_x86_64(), true},
      {"signature at the very end", pe_file(64, 0x8664, 70), true},
      {"signature cut short", pe_file(64, 0x8664, 69), false},
      {"header offset that wraps in 32 bits", pe_file(0xFFFFFFFC, 0x8664, 512), false},
      {"32-bit x86 image", pe_file(128, 0x014C, 512), false},
      {"ARM64 image", pe_file(128, 0xAA64, 512), false},
      {"signature with other bytes after PE", pe_file(128, 0x8664, 512, "PE\1\0"), false},
      {"no signature", pe_file(128, 0x8664, 512, "NE\0\0"), false},
      {"63 bytes", pe_file(0, 0, 63), false},
      {"no MZ", "ZM" + test::pe_x86_64().substr(2), false},
      {"empty file", "", false},
      {"text", "Questa non e' una libreria.\n", false},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    EXPECT_EQ(is_64bit_dll(dir.write("perseususb.dll", c.bytes)), c.is_64bit) << c.what;
  }
}

TEST(Is64BitDll, IsFalseForWhatCannotBeRead) {
  test::TempDir dir;
  EXPECT_FALSE(is_64bit_dll(dir / "missing.dll"));
  // A folder exists but has no bytes to read as a file, so existence alone must not count.
  EXPECT_FALSE(is_64bit_dll(dir.path()));
}

TEST(Is64BitDll, TakesTheSharedObjectsOfAnElfLoader) {
  if (native_library_format != LibraryFormat::elf) GTEST_SKIP() << "this loader takes PE files";
  // The arguments are class, byte order, type and machine, and each refused header differs from
  // the accepted one in one respect. The machine takes bytes 18 and 19, so a cut to 19 bytes
  // leaves the expected 62 in place but the field incomplete.
  const HeaderCase cases[] = {
      {"x86-64 shared object", elf_file(2, 1, 3, 62), true},
      {"32-bit", elf_file(1, 1, 3, 62), false},
      {"big-endian", elf_file(2, 2, 3, 62), false},
      {"executable", elf_file(2, 1, 2, 62), false},
      {"AArch64", elf_file(2, 1, 3, 183), false},
      {"cut after the machine's first byte", elf_file(2, 1, 3, 62).substr(0, 19), false},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    EXPECT_EQ(is_64bit_dll(dir.write("perseususb.dll", c.bytes)), c.is_64bit) << c.what;
  }
  test::FakePerseus fake;
  // Sets a real loadable library beside the handmade headers.
  EXPECT_TRUE(is_64bit_dll(fake.dll()));
}

struct SearchCase {
  const char* what;
  std::vector<std::pair<std::string, bool>> files;  // relative path, usable
  std::optional<std::string> found;
};

TEST(FindPerseusDll, TakesTheFirstUsableCandidate) {
  const std::string own = "bin/perseususb.dll";
  const std::string console_a = "pf/SDR-RADIO.com (V3)/perseususb.dll";
  const std::string maker_a = "pf/Microtelecom/Perseus/perseususb.dll";
  const std::string perseus_a = "pf/Perseus/perseususb.dll";
  const std::string console_b = "pf86/SDR-RADIO.com (V3)/perseususb.dll";
  const std::string perseus_b = "pf86/Perseus/perseususb.dll";
  // Files are listed against the order of preference in several cases, so being created first
  // cannot decide. The folder counts before the name within it: perseus_a wins over console_b
  // although SDR Console comes first inside one folder.
  const SearchCase cases[] = {
      {"nothing anywhere", {}, std::nullopt},
      {"beside the program first", {{own, true}, {console_a, true}}, own},
      {"a 32-bit one beside the program is passed over",
       {{own, false}, {console_b, true}},
       console_b},
      {"SDR Console before the maker's folders",
       {{perseus_a, true}, {maker_a, true}, {console_a, true}},
       console_a},
      {"the maker's folder before Perseus", {{perseus_a, true}, {maker_a, true}}, maker_a},
      {"the first program folder before the second",
       {{console_b, true}, {perseus_a, true}},
       perseus_a},
      {"only unusable ones", {{own, false}, {maker_a, false}}, std::nullopt},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    for (const auto& [file, usable] : c.files) {
      std::filesystem::create_directories((dir / file).parent_path());
      dir.write(file, usable ? test::pe_x86_64() : pe_file(128, 0x014C, 512));
    }
    const auto found = find_perseus_dll_in(dir / "bin", {dir / "pf", dir / "pf86"});
    if (c.found) {
      EXPECT_EQ(found, dir / *c.found) << c.what;
    } else {
      EXPECT_EQ(found, std::nullopt) << c.what;
    }
  }
}

TEST(FindPerseusDll, SearchesTheProgramFoldersWithoutAFolderOfItsOwn) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "pf/Perseus");
  dir.write("pf/Perseus/perseususb.dll", test::pe_x86_64());
  // Without a folder for the program itself, the search must still go on to the others.
  EXPECT_EQ(find_perseus_dll_in(std::nullopt, {dir / "pf"}), dir / "pf/Perseus/perseususb.dll");
}

}  // namespace
}  // namespace koral
