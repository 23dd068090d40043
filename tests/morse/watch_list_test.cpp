/*
 * Checks how the text of a watch list becomes upper-cased calls. parse_watch_list takes the whole
 * text and gives its calls in order; next_watch_call takes one call at a time and moves the view
 * it is given past what it has read. In both, blank lines and whatever follows // give no call.
 */
#include "morse/watch_list.hpp"

#include <gtest/gtest.h>

namespace koral {
namespace {

using Calls = std::vector<std::string>;

TEST(ParseWatchList, Lines) {
  const struct {
    const char* name;
    std::string_view text;
    Calls expected;
  } cases[] = {
      {"default text", "// un nominativo per riga\n", {}},
      {"empty", "", {}},
      {"call, spaces, comment", "  qj8wvn   // amico di Mario\n", {"QJ8WVN"}},
      {"lower case and blank lines", "ab1cd\n\n   \n\tef2gh\n", {"AB1CD", "EF2GH"}},
      {"CRLF as LF", "ab1cd\r\nef2gh\r\n", {"AB1CD", "EF2GH"}},
      {"last line without a feed", "ab1cd\nef2gh", {"AB1CD", "EF2GH"}},
      {"duplicates kept", "AB1CD\nab1cd\n", {"AB1CD", "AB1CD"}},
      {"a call after // is a comment", "AB1CD // EF2GH\n// IJ3KL\n", {"AB1CD"}},
      {"single stroke kept", "qj8wvn/p\n", {"QJ8WVN/P"}},
      {"any text is a call", "cq dx\n", {"CQ DX"}},
      {"full upper-casing", "straße\nélan\n", {"STRASSE", "ÉLAN"}},
      {"Unicode white space trimmed", "\u00a0\u2003ab1cd\u3000\n", {"AB1CD"}},
      {"broken UTF-8 replaced",
       "ab\xff"
       "cd\n",
       {"AB\uFFFDCD"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_watch_list(c.text), c.expected) << c.name;
  }
}

TEST(ParseWatchList, LongLineUpperCasedWhole) {
  // Longer than any piece the conversion works in, with two-byte characters across the cuts.
  std::string line;
  std::string upper;
  // A round adds three bytes, so a cut at a power of two can fall inside é: 4096 = 3 * 1365 + 1
  // splits it after its first byte.
  for (int i = 0; i < 50000; ++i) {
    line += "\xc3\xa9x";  // éx
    upper += "\xc3\x89X";
  }
  EXPECT_EQ(parse_watch_list(line + "\n"), Calls{upper});
}

TEST(NextWatchCall, WalksTheLines) {
  std::string_view lines = "// list\nab1cd\n\n  // x\nef2gh";
  EXPECT_EQ(next_watch_call(lines), "AB1CD");
  // The view now starts after the line feed of ab1cd, so the blank line and the comment are still
  // to be skipped by the second call.
  EXPECT_EQ(lines, "\n  // x\nef2gh");
  EXPECT_EQ(next_watch_call(lines), "EF2GH");
  EXPECT_EQ(next_watch_call(lines), std::nullopt);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace koral
