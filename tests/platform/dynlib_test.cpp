/*
 * Checks the loading of shared libraries with a fake one: finding exports, handing over ownership,
 * unloading, and the error texts for paths that are refused.
 */
#include "platform/dynlib.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fake_perseus/fake_perseus.hpp"
#include "support/temp_dir.hpp"

namespace koral {
namespace {

TEST(DynamicLibrary, LooksUpExportsAndFreesTheLibraryWhenDropped) {
  test::FakePerseus fake;
  {
    auto library = DynamicLibrary::load(fake.dll());
    ASSERT_TRUE(library) << library.error();
    EXPECT_NE(library->function("StartAsyncInput"), nullptr);
    EXPECT_EQ(library->function("StartAsyncOutput"), nullptr);

    DynamicLibrary moved = std::move(library).value();
    // After the move the old object owns nothing and finds nothing, even an export that exists,
    // while moved still finds it.
    EXPECT_FALSE(library->loaded());
    EXPECT_EQ(library->function("Open"), nullptr);
    EXPECT_NE(moved.function("Open"), nullptr);
  }
  // Checked outside the block because the library is freed only when moved is destroyed at its
  // end.
  EXPECT_TRUE(fake.freed_by_program());
}

TEST(DynamicLibrary, RefusesARelativePathWithoutAskingTheLoader) {
  test::FakePerseus fake;
  const auto before = std::filesystem::current_path();
  // The file does lie in the current folder under this name, so the relative path alone is the
  // ground for refusal.
  std::filesystem::current_path(fake.folder());
  auto library = DynamicLibrary::load("perseususb.dll");
  std::filesystem::current_path(before);
  ASSERT_FALSE(library);
  EXPECT_EQ(library.error(), "Percorso di libreria non assoluto: perseususb.dll");
}

TEST(DynamicLibrary, ReportsWhatTheLoaderRefuses) {
  test::TempDir dir;
  dir.write("text.so", "not a library");
  for (const char* name : {"missing.so", "text.so"}) {
    auto library = DynamicLibrary::load(dir / name);
    ASSERT_FALSE(library) << name;
    // rfind() with position 0 can match only at the start, which makes this a prefix test.
    // Whatever follows the path in the message is left open.
    EXPECT_EQ(library.error().rfind("Impossibile caricare " + (dir / name).string(), 0), 0u)
        << library.error();
  }
}

}  // namespace
}  // namespace koral
