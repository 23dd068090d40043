#include "platform/path_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace koral {
namespace {

TEST(PathText, ExactUtf8OnlyForPathsWhoseEveryCharacterIsUnicode) {
  EXPECT_EQ(path_to_exact_utf8("/home/op/Registrazioni città/perseususb.dll"),
            "/home/op/Registrazioni città/perseususb.dll");
  EXPECT_EQ(path_to_exact_utf8(""), "");
  // A name written in Latin-1 on an old file system is no UTF-8 text.
  const std::filesystem::path latin1(std::string("/home/op/citt\xE0/perseususb.dll"));
  EXPECT_EQ(path_to_exact_utf8(latin1), std::nullopt);
}

}  // namespace
}  // namespace koral
