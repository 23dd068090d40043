/*
 * Checks the saved call list from file bytes up to expiry and time arithmetic. Tests on the
 * CallsFile fixture write a JSON file in a temporary folder, through save_calls or as literal
 * text, and compare what load_calls, parse_calls or read_calls makes of it. The CallList tests
 * work in memory on calls_from_list, expire_calls and seconds_since. The current time is always
 * passed in as a number, so no result depends on the clock.
 */
#include "engine/call_list.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/atomic_file.hpp"
#include "support/data_file_texts.hpp"
#include "support/temp_dir.hpp"

namespace koral {
namespace {

constexpr std::int64_t NOW = 1'709'622'489;
constexpr std::int64_t I64_MAX = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t I64_MIN = std::numeric_limits<std::int64_t>::min();

// GoogleTest builds a new fixture object for each test, so each gets its own dir_ and no file
// carries over from one test to another.
class CallsFile : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir_ / "KORALDEMIN" / "callsigns.json"; }
  // Replaces the file's content and loads it at once. The relative path given to dir_.write must
  // name the same place as file(), or the load would look elsewhere.
  CallMap load_text(std::string_view bytes, std::int64_t now = NOW) const {
    std::filesystem::create_directories(file().parent_path());
    dir_.write("KORALDEMIN/callsigns.json", bytes);
    return load_calls(file(), now);
  }

 private:
  test::TempDir dir_;
};

TEST_F(CallsFile, SavesCompactJsonInTheOrderGiven) {
  const std::vector<CallEntry> entries = {
      {"IK2ABC", 7012345.5, "0708", NOW - 5, NOW - 100},
      {"DL1XYZ", 7030000.0, "2359", NOW, NOW},
      {"A\"B\\C", 1e16, "12\n", -1, I64_MIN},
  };
  // The test makes no parent folder beforehand; file() only joins the path.
  save_calls(file(), entries);
  EXPECT_EQ(test::read_file(file()),
            R"([{"call":"IK2ABC","freq_hz":7012345.5,"utc":"0708","last_seen":1709622484,)"
            R"("utc_set_at":1709622389},{"call":"DL1XYZ","freq_hz":7030000.0,"utc":"2359",)"
            R"("last_seen":1709622489,"utc_set_at":1709622489},{"call":"A\"B\\C",)"
            R"("freq_hz":1e+16,"utc":"12\n","last_seen":-1,"utc_set_at":-9223372036854775808}])");
  // Uses parse_calls, which takes no time and drops nothing by age: load_calls at NOW would
  // discard the third entry, last seen at -1.
  EXPECT_EQ(parse_calls(test::read_file(file())), entries);
}

TEST_F(CallsFile, AnEmptyListSavesAsBracketsAndLoadsEmpty) {
  save_calls(file(), {});
  EXPECT_EQ(test::read_file(file()), "[]");
  EXPECT_TRUE(load_calls(file(), NOW).empty());
}

TEST_F(CallsFile, SavingThenLoadingWithinTheExpiryGivesTheSameEntries) {
  // The first entry sits exactly on the 600 s limit and the second lies an hour ahead; both must
  // survive. A utc_set_at 1000 s old does not count towards expiry.
  const std::vector<CallEntry> entries = {
      {"IK2ABC", 7012345.25, "0708", NOW - 600, NOW - 1000},
      {"Nicolò/P", 14025000.0, "1230", NOW + 3600, NOW},
  };
  save_calls(file(), entries);
  const CallMap calls = load_calls(file(), NOW);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls.at("IK2ABC"), entries[0]);
  EXPECT_EQ(calls.at("Nicolò/P"), entries[1]);
  // One directory entry in all: a save must leave no temporary file beside the list.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file().parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(CallsFile, ReadingAcceptsArraysUnknownKeysAnyOrderAndWhiteSpace) {
  const CallEntry expected{"IK2ABC", 7030000.0, "0708", NOW - 10, NOW - 20};
  // An entry may be an array, its values then in the fixed order call, freq_hz, utc, last_seen,
  // utc_set_at, or an object with its keys in any order. 7030000, 7.03e6 and 7030000.0 must all
  // give the same frequency.
  const char* accepted[] = {
      R"([["IK2ABC",7030000,"0708",1709622479,1709622469]])",
      R"([{"utc_set_at":1709622469,"extra":[{"x":null}],"last_seen":1709622479,)"
      R"("utc":"0708","freq_hz":7.03e6,"call":"IK2ABC"}])",
      " \n[ { \"call\" : \"IK2ABC\" , \"freq_hz\" : 7030000.0 , \"utc\" : \"0708\" ,"
      " \"last_seen\" : 1709622479 , \"utc_set_at\" : 1709622469 } ]\r\n\t ",
  };
  for (const char* text : accepted) {
    const CallMap calls = load_text(text);
    ASSERT_EQ(calls.size(), 1u) << text;
    EXPECT_EQ(calls.begin()->second, expected) << text;
  }
}

TEST_F(CallsFile, AnyBrokenRuleLoadsAsAnEmptyList) {
  // last_seen equals NOW, so a text built from this entry cannot come out empty through age.
  const std::string good =
      R"({"call":"K1A","freq_hz":7030000,"utc":"0708","last_seen":1709622489,"utc_set_at":0})";
  // Loading is all or nothing: a valid entry followed by a broken one, as in the case with K1B,
  // yields no entries at all.
  const std::string refused[] = {
      "",
      "{}",
      good,
      "[" + good + "]x",
      "[" + good + "][]",
      "[" + good + ",]",
      "\xEF\xBB\xBF[]",
      R"([{"call":"K1A","freq_hz":7030000,"utc":"0708","last_seen":1709622489}])",
      R"([{"call":"K1A","call":"K1B","freq_hz":7030000,"utc":"0708","last_seen":1,"utc_set_at":0}])",
      R"([{"call":"K1A","freq_hz":7030000,"utc":"0708","last_seen":1.5,"utc_set_at":0}])",
      R"([{"call":"K1A","freq_hz":7030000,"utc":"0708","last_seen":9223372036854775808,"utc_set_at":0}])",
      R"([{"call":"K1A","freq_hz":"7030000","utc":"0708","last_seen":1,"utc_set_at":0}])",
      R"([{"call":"K1A","freq_hz":1e400,"utc":"0708","last_seen":1,"utc_set_at":0}])",
      R"([{"call":null,"freq_hz":7030000,"utc":"0708","last_seen":1,"utc_set_at":0}])",
      R"([{"call":"K1A","freq_hz":7030000,"utc":708,"last_seen":1,"utc_set_at":0}])",
      R"([["K1A",7030000,"0708",1709622489]])",
      R"([["K1A",7030000,"0708",1709622489,0,0]])",
      R"([["K1A",7030000,"0708",1709622489,0],3])",
      R"([null])",
      "[" + good + "," + R"({"call":"K1B"})" + "]",
      "[" + good,
  };
  for (const std::string& text : refused) {
    EXPECT_TRUE(load_text(text).empty()) << text;
  }
  EXPECT_TRUE(load_calls(file().parent_path() / "missing.json", NOW).empty());
  EXPECT_TRUE(load_calls(file().parent_path(), NOW).empty());
}

// What the load found, for the saves that follow: a file that stood there and did not load still
// holds what the user had.
TEST_F(CallsFile, TheLoadSaysWhetherAFileStoodThereThatDidNotLoad) {
  const std::string entry =
      R"({"call":"K1A","freq_hz":7030000,"utc":"0708","last_seen":1709622489,"utc_set_at":0})";
  const std::string many = test::call_list_longer_than(DATA_FILE_MAX_BYTES, NOW);
  struct Case {
    const char* name;
    std::string bytes;
    bool not_loaded;
    std::size_t entries;
  };
  const Case cases[] = {
      {"a list that loads", "[" + entry + "]", false, 1},
      {"an entry without utc_set_at",
       R"([{"call":"K1A","freq_hz":7030000,"utc":"0708",)"
       R"("last_seen":1709622489}])",
       true, 0},
      {"no JSON", "an older backup", true, 0},
      {"larger than a data file may be", many, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // load_text leaves the file in place, and read_calls on the next line reads that same file, so
    // the order matters. The entry count alone cannot tell a refused file from an empty list;
    // not_loaded can.
    EXPECT_EQ(load_text(c.bytes).size(), c.entries);
    EXPECT_EQ(read_calls(file()).not_loaded, c.not_loaded);
  }
  std::filesystem::remove(file());
  EXPECT_FALSE(read_calls(file()).not_loaded);  // none there
  std::filesystem::create_directory(file());
  EXPECT_FALSE(read_calls(file()).not_loaded);  // a folder holds no list
}

TEST_F(CallsFile, SavingSaysWhyItFailed) {
  // Creates a folder at the file's own path, so the save cannot put a file there.
  std::filesystem::create_directories(file());
  const Status saved = save_calls(file(), {});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Impossibile scrivere il file " + file().string() + ": È una cartella");
}

TEST(CallList, StaleAfterMoreThan600Seconds) {
  const std::vector<CallEntry> entries = {
      {"OLD", 7001000.0, "0000", NOW - 601, NOW - 601},
      {"EDGE", 7002000.0, "0000", NOW - 600, NOW - 600},
      {"NEW", 7003000.0, "0000", NOW, NOW},
      {"FUTURE", 7004000.0, "0000", NOW + 100000, NOW},
      // Ages beyond the 64-bit range neither overflow nor wrap around.
      {"ANCIENT", 7005000.0, "0000", I64_MIN, 0},
      {"FAR", 7006000.0, "0000", I64_MAX, 0},
  };
  // Ages of 601 s (OLD) and the saturated maximum (ANCIENT) exceed 600, leaving four of six.
  // Entries from the future have negative ages and stay.
  CallMap calls = calls_from_list(entries, NOW);
  EXPECT_EQ(calls.size(), 4u);
  EXPECT_FALSE(calls.contains("OLD"));
  EXPECT_FALSE(calls.contains("ANCIENT"));
  EXPECT_TRUE(calls.contains("EDGE"));

  // One second later EDGE is 601 s old and goes.
  expire_calls(calls, NOW + 1);
  EXPECT_FALSE(calls.contains("EDGE"));
  EXPECT_TRUE(calls.contains("NEW"));
  expire_calls(calls, I64_MAX);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls.contains("FAR"));

  // With the clock at the minimum no age is above zero, so nothing may expire; a wrapped
  // subtraction would turn some ages positive.
  CallMap far = calls_from_list(entries, I64_MIN);
  EXPECT_EQ(far.size(), entries.size());
  expire_calls(far, I64_MIN);
  EXPECT_EQ(far.size(), entries.size());
}

TEST(CallList, TheLaterEntryForACallWins) {
  // "Later" means position in the list, not last_seen: the second IK2ABC was seen 10 s before the
  // first and still wins.
  const std::vector<CallEntry> entries = {
      {"IK2ABC", 7001000.0, "0100", NOW - 10, NOW - 10},
      {"DL1XYZ", 7002000.0, "0200", NOW, NOW},
      {"IK2ABC", 7009000.0, "0900", NOW - 20, NOW - 20},
      {"DL1XYZ", 7003000.0, "0300", NOW - 700, NOW},
  };
  const CallMap calls = calls_from_list(entries, NOW);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls.at("IK2ABC"), entries[2]);
  // A stale later entry is skipped, not a replacement.
  EXPECT_EQ(calls.at("DL1XYZ"), entries[1]);
}

TEST(CallList, SecondsSinceSaturates) {
  EXPECT_EQ(seconds_since(NOW, NOW - 600), 600);
  // The true difference is 2^63, one more than the type holds, so it is clamped to the maximum.
  EXPECT_EQ(seconds_since(0, I64_MIN), I64_MAX);
  EXPECT_EQ(seconds_since(I64_MAX, -1), I64_MAX);
  EXPECT_EQ(seconds_since(I64_MIN, 1), I64_MIN);
  // This difference and the next fit exactly: -1 - (2^63 - 1) is the minimum, and -1 + 2^63 is the
  // maximum.
  EXPECT_EQ(seconds_since(-1, I64_MAX), I64_MIN);
  EXPECT_EQ(seconds_since(-1, I64_MIN), I64_MAX);
  // Negating the second argument first would overflow here, though the difference is plainly 0.
  EXPECT_EQ(seconds_since(I64_MIN, I64_MIN), 0);
}

}  // namespace
}  // namespace koral
