#include "platform/path_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/unicode_paths.hpp"

namespace koral {
namespace {

TEST(PathText, ExactUtf8OnlyForPathsWhoseEveryCharacterIsUnicode) {
  EXPECT_EQ(path_to_exact_utf8(test::utf8_path("/home/op/Registrazioni città/perseususb.dll")),
            "/home/op/Registrazioni città/perseususb.dll");
  EXPECT_EQ(path_to_exact_utf8(""), "");
  // A name written in Latin-1 on an old file system, or half a UTF-16 pair, is no Unicode text.
  EXPECT_EQ(path_to_exact_utf8(test::path_not_unicode("/home/op/citt", "/perseususb.dll")),
            std::nullopt);
}

}  // namespace
}  // namespace koral
