/*
 * Checks decoding, repair and trimming of UTF-8 text, above all with malformed bytes. decode_utf8
 * reads one character at a position and moves it on, utf8_lossy repairs a whole string, and
 * trim_white_space cuts both ends.
 */
#include "platform/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace koral {
namespace {

using namespace std::string_literals;

TEST(Utf8, DecodesCharactersAndStepsOverMalformedBytesOneByOne) {
  const std::string text = "a\u00e8\u20ac\U0001D11E\xFF\xE2\x82";
  std::u32string got;
  // The loop ends only because each call moves pos forward, also on a bad byte. The cut-off pair
  // E2 82 gives two replacement characters here, while utf8_lossy below gives one.
  for (std::size_t pos = 0; pos < text.size();) got += decode_utf8(text, pos);
  EXPECT_EQ(got, U"a\u00e8\u20ac\U0001D11E\uFFFD\uFFFD\uFFFD");
}

TEST(Utf8, InvalidUtf8BecomesReplacementCharacters) {
  const std::string r = "\uFFFD";
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"\u00e8\u20ac\U0001D11E", "\u00e8\u20ac\U0001D11E"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC0\x80", r + r},  // overlong
      {"\xE2\x82", r},      // cut short: one maximal subpart
      {"\xE2\x82z", r + "z"},
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
      {"\xF0\x9F\x98", r},
      {"\x80\x80", r + r},
      {"\0x"s, "\0x"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_lossy(c.bytes), c.text);
  }
}

TEST(Utf8, TrimRemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_white_space(" \t\u00A0abc d\u3000\n\u2029"), "abc d");
  // The s suffix keeps the zero bytes in the string. They are not white space and stay.
  EXPECT_EQ(trim_white_space("\0abc\0"s), "\0abc\0"s);
  EXPECT_EQ(trim_white_space("\u200B"), "\u200B");  // zero width space is no white space
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space("\u00e8"), "\u00e8");
  // Malformed bytes are no white space and are never split.
  EXPECT_EQ(trim_white_space("\xA0 x \xE2\x80"), "\xA0 x \xE2\x80");
  EXPECT_EQ(trim_white_space(" \xE3\x80\x80\xE3\x80\x80"), "");
  // The bytes E3 80 80 are U+3000 and go, while the stray 80 before them is no part of that
  // character and stays.
  EXPECT_EQ(trim_white_space("\x80\xE3\x80\x80"), "\x80");
}

}  // namespace
}  // namespace koral
