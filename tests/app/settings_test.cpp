/*
 * Pins the format of settings.json: the bytes a save writes, the texts a load accepts, and what a
 * load gives when it refuses one. The SettingsFile tests put bytes or a saved record into a
 * temporary folder, load them, and compare the whole Settings value with one built from the
 * defaults. A refused file yields the complete defaults, never a mixture, and stays on disk as it
 * was. The last two tests need no file: they check how an edit is merged into live settings and
 * where the recordings folder comes from.
 */
#include "app/settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/data_folder.hpp"
#include "platform/atomic_file.hpp"
#include "platform/path_text.hpp"
#include "support/fifo.hpp"
#include "support/plain_user.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace koral {
namespace {

// A data folder inside a temporary folder, not yet created: the program creates it itself.
class SettingsFile : public ::testing::Test {
 protected:
  std::filesystem::path folder() const { return dir_ / "KORALDEMIN"; }
  std::filesystem::path file() const { return folder() / "settings.json"; }
  // The defaults depend on the folder, because rec_folder is derived from it; defaults made for
  // another folder would not compare equal to what a load from this one returns.
  Settings defaults() const { return default_settings(folder()); }

  // Puts the bytes in place as settings.json and loads them.
  Settings load_text(std::string_view bytes) const {
    std::filesystem::create_directories(folder());
    dir_.write("KORALDEMIN/settings.json", bytes);
    return load_settings(folder());
  }

  // Returns what is on disk after the save, not a string built in memory, and leaves the file in
  // place for a load_settings() that follows.
  std::string saved(const Settings& settings) const {
    save_settings(settings, folder());
    return test::read_file(file());
  }

  void dir_write(std::string_view name, std::string_view bytes) const {
    std::filesystem::create_directories(folder());
    dir_.write(name, bytes);
  }

 private:
  test::TempDir dir_;
};

// A newline at the very end adds no empty line, and a last line without one still counts: "{\n}"
// and "{\n}\n" both give two lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A path as a JSON string holds it: UTF-8, with its backslashes (Windows' separators) doubled.
std::string json_text(const std::filesystem::path& path) {
  std::string text;
  for (const char c : path_to_utf8(path)) {
    // Only the backslash is escaped, so C:\a becomes C:\\a; a path with a quote or a control
    // character would need more than this.
    if (c == '\\') text += '\\';
    text += c;
  }
  return text;
}

TEST_F(SettingsFile, TheDefaultsAreWrittenByteForByte) {
  // Key order, the indent of two spaces, the .0 on whole floats and the missing newline after the
  // last brace are all part of what is compared.
  const std::string expected =
      "{\n"
      "  \"source\": \"Demo\",\n"
      "  \"input_device\": \"\",\n"
      "  \"output_device\": \"\",\n"
      "  \"sample_rate\": 96000,\n"
      "  \"lo_hz\": 7030000.0,\n"
      "  \"iq_swap\": false,\n"
      "  \"pitch\": 500.0,\n"
      "  \"volume\": 0.5,\n"
      "  \"filter_bw\": 300.0,\n"
      "  \"rx_hz\": 7024180.0,\n"
      "  \"hz_per_px\": 15.0,\n"
      "  \"brightness\": 0.0,\n"
      "  \"contrast\": 0.5,\n"
      "  \"gamma\": 1.0,\n"
      "  \"label_filter\": \"Verified\",\n"
      "  \"show599\": true,\n"
      "  \"band_plan\": 0,\n"
      "  \"cw_only\": false,\n"
      "  \"adaptive_decoders\": true,\n"
      "  \"max_decoders\": 120,\n"
      "  \"call\": \"\",\n"
      "  \"name\": \"\",\n"
      "  \"qth\": \"\",\n"
      "  \"grid\": \"\",\n"
      "  \"rec_folder\": \"" +
      json_text(folder() / "Recordings") +
      "\",\n"
      "  \"last_played\": \"\",\n"
      "  \"last_recorded\": \"\",\n"
      "  \"watch_list\": \"// un nominativo per riga\\n\",\n"
      "  \"rel_scale\": false,\n"
      "  \"nb\": false,\n"
      "  \"anticlick\": true,\n"
      "  \"mute\": false,\n"
      "  \"always_on_top\": false,\n"
      "  \"rx_locked\": false,\n"
      "  \"follow_rx\": false,\n"
      "  \"blind\": false,\n"
      "  \"perseus_dll\": \"\",\n"
      "  \"perseus_atten_db\": 0,\n"
      "  \"perseus_preamp\": false,\n"
      "  \"perseus_dither\": false,\n"
      "  \"perseus_presel\": -1,\n"
      "  \"dark_mode\": true\n"
      "}";
  const std::string text = saved(defaults());
  EXPECT_EQ(text, expected);
  // One line for each of the 42 keys, plus the two braces.
  EXPECT_EQ(lines_of(text).size(), 44u);
  EXPECT_EQ(defaults().watch_list.size(), 26u);
  // Saved over, the file holds the same bytes and nothing else is left in the folder.
  EXPECT_EQ(saved(defaults()), expected);
  // A temporary file left behind by either save would make this 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(SettingsFile, FloatsTakeTheShortestFormOfTheirOwnWidth) {
  // The form depends on the width of the field. As a float, 0.1f is written 0.1, without the
  // digits it would show once widened to double. The exponent also starts earlier for floats:
  // 1e13f already takes one, while the double 1e15 is still written out and 1e16 is not.
  const struct {
    std::function<void(Settings&)> set;
    const char* line;
  } cases[] = {
      {[](Settings& s) { s.rx_hz = 7024180.5; }, "  \"rx_hz\": 7024180.5,"},
      {[](Settings& s) { s.lo_hz = 0.00001; }, "  \"lo_hz\": 0.00001,"},
      {[](Settings& s) { s.hz_per_px = 1e15; }, "  \"hz_per_px\": 1000000000000000.0,"},
      {[](Settings& s) { s.lo_hz = 1e16; }, "  \"lo_hz\": 1e+16,"},
      {[](Settings& s) { s.rx_hz = 2.5e-7; }, "  \"rx_hz\": 2.5e-7,"},
      {[](Settings& s) { s.hz_per_px = -0.0; }, "  \"hz_per_px\": -0.0,"},
      {[](Settings& s) { s.pitch = 0.1f; }, "  \"pitch\": 0.1,"},
      {[](Settings& s) { s.volume = 1e13f; }, "  \"volume\": 1e+13,"},
      {[](Settings& s) { s.contrast = 1e-7f; }, "  \"contrast\": 1e-7,"},
      {[](Settings& s) { s.brightness = -0.0f; }, "  \"brightness\": -0.0,"},
  };
  for (const auto& c : cases) {
    Settings settings = defaults();
    c.set(settings);
    const std::vector<std::string> lines = lines_of(saved(settings));
    // The whole line has to match, comma included, so a number with further digits after the
    // expected ones does not pass.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.line;
    const Settings back = load_settings(folder());
    EXPECT_EQ(back, settings) << c.line;
  }
}

// Every field away from its default.
Settings every_field_changed(Settings s) {
  // A field added to Settings needs a line here too, with a value other than its default;
  // otherwise the round trip and the merge test pass without covering it.
  s.source = Source::Perseus;
  s.input_device = "Line In (USB \"Audio\")";
  s.output_device = "Altoparlanti\\Cuffie";
  s.sample_rate = 192000;
  s.lo_hz = 14030000.25;
  s.iq_swap = true;
  s.pitch = 650.5f;
  s.volume = 0.33f;
  s.filter_bw = 20.0f;
  s.rx_hz = 14021000.5;
  s.hz_per_px = 3.75;
  s.brightness = -0.2f;
  s.contrast = 0.9f;
  s.gamma = 2.2f;
  s.label_filter = LabelFilter::Raw;
  s.show599 = false;
  s.band_plan = 2;
  s.cw_only = true;
  s.adaptive_decoders = false;
  s.max_decoders = 400;
  s.call = "IK2ABC/P";
  s.name = "Nicolò";
  // A tab, a control character and a letter outside ASCII, to exercise the escapes. The hex escape
  // ends at the P because that is no hex digit; a letter from a to f in its place would be
  // swallowed into the number.
  s.qth = "Città\tdi\x01Prova";
  s.grid = "JN45";
  s.rec_folder = "C:\\Utenti\\op\\Registrazioni 日本";
  s.last_played = "/tmp/a b.wav";
  // The explicit length keeps the zero byte and the y; built from the literal alone, the string
  // would stop after x.
  s.last_recorded = std::string("x\0y", 3);
  s.watch_list = "// un nominativo per riga\nIK2ABC\n\nDL1XYZ // amico\r\n";
  s.rel_scale = s.nb = true;
  s.anticlick = false;
  s.mute = s.always_on_top = s.rx_locked = s.follow_rx = s.blind = true;
  s.perseus_dll = "D:\\Perseus\\perseususb.dll";
  s.perseus_atten_db = 30;
  s.perseus_preamp = s.perseus_dither = true;
  s.perseus_presel = 10;
  s.dark_mode = false;

  return s;
}

TEST_F(SettingsFile, EveryFieldReadsBackUnchanged) {
  const Settings s = every_field_changed(defaults());
  const std::string first = saved(s);
  EXPECT_EQ(load_settings(folder()), s);
  // The clone is judged by its saved bytes, which must equal those of the original.
  const Settings copy = clone_settings(s);
  EXPECT_EQ(saved(copy), first);
}

TEST_F(SettingsFile, NoFileGivesTheDefaultsAndCreatesNothing) {
  EXPECT_EQ(load_settings(folder()), defaults());
  // Creating the folder is left to the save, so a mere load leaves no trace.
  EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(SettingsFile, AcceptedFiles) {
  // Each case lists only the fields that leave their defaults; keys absent from the text keep
  // them. An unknown key may even appear twice, while a known one given twice is refused in the
  // test of broken rules below.
  const struct {
    const char* text;
    std::function<void(Settings&)> expect;
  } cases[] = {
      {"{}", [](Settings&) {}},
      {" \t\r\n{ }", [](Settings&) {}},
      {R"({"source":"Perseus","volume":1})",
       [](Settings& s) {
         // A whole number is accepted for a float field; the reverse, 96000.0 for the integer
         // sample_rate, is refused.
         s.source = Source::Perseus;
         s.volume = 1.0f;
       }},
      {R"({"source":{"Perseus":null}})", [](Settings& s) { s.source = Source::Perseus; }},
      {R"({"source":"File","label_filter":{"All":null}})",
       [](Settings& s) {
         s.source = Source::File;
         s.label_filter = LabelFilter::All;
       }},
      {R"({"extra":[{"a":[1,{"b":null}],"c":"d"}],"mute":true,"extra":0})",
       [](Settings& s) { s.mute = true; }},
      {R"({"m\u0075te":true})", [](Settings& s) { s.mute = true; }},
      {R"(["Soundcard","Line In"])",
       [](Settings& s) {
         // An array is read by position, in the order in which the keys are written. Two elements
         // fill source and input_device, and the fields after them keep their defaults.
         s.source = Source::Soundcard;
         s.input_device = "Line In";
       }},
      {"[]", [](Settings&) {}},
      {"{\"call\":\"IK2ABC\"}\n  \t\r\n", [](Settings& s) { s.call = "IK2ABC"; }},
      {R"({"lo_hz":7030000,"rx_hz":-1e-400,"pitch":1e-50})",
       [](Settings& s) {
         // Numbers too small for their type shrink to zero and keep their sign, so -1e-400 gives
         // -0.0. Too large ones, such as 1e39 for the float pitch, refuse the file instead.
         s.rx_hz = -0.0;
         s.pitch = 0.0f;
       }},
      // The record checks no ranges: its users do.
      {R"({"band_plan":7,"perseus_presel":-2147483648,"sample_rate":4294967295})",
       [](Settings& s) {
         // The limits of the integer types themselves still load; one step beyond, as 2147483648
         // for perseus_presel, does not fit and is refused.
         s.band_plan = 7;
         s.perseus_presel = std::numeric_limits<std::int32_t>::min();
         s.sample_rate = 4294967295u;
       }},
  };
  for (const auto& c : cases) {
    Settings expected = defaults();
    c.expect(expected);
    EXPECT_EQ(load_text(c.text), expected) << c.text;
  }
}

TEST_F(SettingsFile, UnknownKeysAreDroppedByTheNextSave) {
  const Settings loaded = load_text(R"({"extra":[{"a":1}],"mute":true})");
  ASSERT_TRUE(loaded.mute);
  const std::string text = saved(loaded);
  EXPECT_EQ(text.find("extra"), std::string::npos);
  EXPECT_EQ(lines_of(text).size(), 44u);
}

TEST_F(SettingsFile, AnyBrokenRuleRefusesTheWholeFileAndLeavesItAsItWas) {
  const std::string bom_object = "\xEF\xBB\xBF{\"mute\":true}";
  // Many of these texts hold a valid "mute":true before the broken part. Since mute is false by
  // default, a loader that kept the fields it had read up to the fault would fail the comparison.
  const std::string refused[] = {
      R"({"mute":true,"mute":false})",
      R"({"mute":true,"m\u0075te":true})",
      R"({"mute":true,"sample_rate":96000.0})",
      R"({"mute":true,"sample_rate":9.6e4})",
      R"({"mute":true,"max_decoders":-1})",
      R"({"mute":true,"source":"demo"})",
      R"({"mute":true,"source":"DEMO"})",
      R"({"mute":null})",
      R"({"mute":0})",
      R"({"mute":"true"})",
      R"({"call":null})",
      R"({"mute":true}{})",
      R"({"mute":true}x)",
      R"({"mute":true} ,)",
      bom_object,
      R"({"mute":true,})",
      R"(["Demo",])",
      R"({"mute":true /* comment */})",
      R"({'mute':true})",
      "",
      "  \n",
      "null",
      R"("Demo")",
      "42",
      R"({"mute":true,"source":{"Perseus":null,"Demo":null}})",
      R"({"mute":true,"source":{"Perseus":1}})",
      R"({"mute":true,"source":{}})",
      R"({"mute":true,"source":["Perseus"]})",
      R"({"mute":true,"label_filter":"Tutti"})",
      R"({"mute":true,"pitch":1e39})",
      R"({"mute":true,"lo_hz":1e400})",
      R"({"mute":true,"perseus_presel":2147483648})",
      R"({"mute":true,"perseus_atten_db":4294967296})",
      R"({"mute":true,"extra":[1,}]})",
      R"({"mute":true,"extra":[1})",
      "{\"mute\":true,\"call\":\"\x80\"}",
      "{\"mute\":true,\"call\":\"a\nb\"}",
      R"({"mute":true,"call":"\ud800"})",
      R"({"mute":true)",
      R"([true])",
  };
  for (const std::string& text : refused) {
    EXPECT_EQ(load_text(text), defaults()) << text;
    // The load must not repair, replace or remove what it refused, so the bytes are read back and
    // compared.
    EXPECT_EQ(test::read_file(file()), text);
  }
}

TEST_F(SettingsFile, SkippedValuesMayNestToAnyDepth) {
  // Deep enough that a reader calling itself once per bracket would be likely to exhaust the
  // stack.
  constexpr std::size_t depth = 200'000;
  std::string deep = R"({"extra":)" + std::string(depth, '[') + "{}" + std::string(depth, ']');
  EXPECT_TRUE(load_text(deep + R"(,"mute":true})").mute);
  // The same depth without the closing brace, then with brackets that are never closed: both must
  // end in an orderly refusal.
  EXPECT_EQ(load_text(deep + R"(,"mute":true)"), defaults());
  EXPECT_EQ(load_text(R"({"extra":)" + std::string(depth, '[')), defaults());
}

TEST_F(SettingsFile, AnArrayOfAll42ValuesReadsAsTheRecord) {
  // Values away from the defaults tell a real load from a refusal, which would return the
  // defaults. dark_mode is the last key, so it also shows that the positions hold up to the end.
  Settings s = defaults();
  s.source = Source::Soundcard;
  s.dark_mode = false;
  s.perseus_presel = 3;
  s.watch_list = "A\nB";
  // The values of the written object, in key order.
  std::string array = "[";
  for (const std::string& line : lines_of(saved(s))) {
    // Takes the value out of each written line: "volume": 0.5, gives 0.5. The lines of the two
    // braces hold no separator and are skipped. This needs each value to stay on one line, as
    // watch_list does because its newline is escaped.
    const auto colon = line.find("\": ");
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 3);
    if (value.back() == ',') value.pop_back();
    array += (array.size() > 1 ? "," : "") + value;
  }
  array += "]";
  EXPECT_EQ(load_text(array), s);
  // The closing bracket is dropped and a 43rd value added; an element too many refuses the whole
  // array.
  EXPECT_EQ(load_text(array.substr(0, array.size() - 1) + ",true]"), defaults());
}

TEST_F(SettingsFile, NonFiniteFloatsAreSavedAsTheirDefaults) {
  Settings s = defaults();
  s.pitch = std::numeric_limits<float>::quiet_NaN();
  s.lo_hz = std::numeric_limits<double>::infinity();
  s.gamma = -std::numeric_limits<float>::infinity();
  // An ordinary change beside the non-finite ones: if the load had fallen back to the defaults,
  // call would come back empty and the test would fail.
  s.call = "IK2ABC";
  const std::string text = saved(s);
  EXPECT_NE(text.find("\"pitch\": 500.0,"), std::string::npos);
  // Built from the defaults and not from s, since NaN is not equal even to itself.
  Settings expected = defaults();
  expected.call = "IK2ABC";
  EXPECT_EQ(load_settings(folder()), expected);
}

// What the load found, for the saves that follow: a file that stood there and did not load still
// holds what the user had.
TEST_F(SettingsFile, TheLoadSaysWhetherAFileStoodThereThatDidNotLoad) {
  Settings watching = defaults();
  // The list alone is as long as the limit, so the object around it takes the text over.
  watching.watch_list = std::string(DATA_FILE_MAX_BYTES, 'K');  // loads, but too large
  struct Case {
    const char* name;
    std::string bytes;  // of settings.json, when there is one
    bool not_loaded;
  };
  const Case cases[] = {
      {"a file that loads", R"({"mute":true})", false},
      {"a byte-order mark", "\xEF\xBB\xBF{\"mute\":true}", true},
      {"one bad byte", "{\"call\":\"IK2\xC0\",\"mute\":true}", true},
      {"one bad entry", R"({"mute":true,"max_decoders":-1,"call":"IK2XYZ"})", true},
      {"larger than a data file may be", settings_json(watching), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Called only to put the bytes in place; its result is dropped, and read_settings() is what
    // the case checks.
    load_text(c.bytes);
    const LoadedSettings loaded = read_settings(folder());
    EXPECT_EQ(loaded.not_loaded, c.not_loaded);
    if (c.not_loaded) {
      EXPECT_EQ(loaded.settings, defaults());
    }
  }
  std::filesystem::remove(file());
  EXPECT_FALSE(read_settings(folder()).not_loaded);  // none there
#ifndef _WIN32
  // One the user may not read.
  load_text(R"({"mute":true})");
  std::filesystem::permissions(file(), std::filesystem::perms::none);
  // Permission bits do not stop root from reading, so the check has to run as an ordinary user.
  EXPECT_TRUE(test::as_plain_user([&] {
    const LoadedSettings loaded = read_settings(folder());
    EXPECT_TRUE(loaded.not_loaded);
    EXPECT_EQ(loaded.settings, defaults());
  }));
  // A pipe holds nothing of the user's; reading it would wait for a writer.
  std::filesystem::remove(file());
  // The regular file had to go first: a pipe cannot be made under a name that exists.
  ASSERT_TRUE(test::make_fifo(file()));
  EXPECT_FALSE(read_settings(folder()).not_loaded);
#endif
}

TEST_F(SettingsFile, SavingCreatesTheFolderAndSaysWhyItFailed) {
  EXPECT_TRUE(save_settings(defaults(), folder() / "a" / "b"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder() / "a" / "b" / "settings.json"));

  // settings.json is a folder: the save says so, and loading falls back to the defaults.
  std::filesystem::create_directories(file());
  Settings s = defaults();
  s.mute = true;
  const Status saved = save_settings(s, folder());
  // Fatal, because error() has a meaning only when the save failed.
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Impossibile scrivere il file " + file().string() + ": È una cartella");
  EXPECT_TRUE(std::filesystem::is_directory(file()));
  EXPECT_EQ(load_settings(folder()), defaults());
}

TEST(Settings, OnlyTheFieldsAnEditChangedAreApplied) {
  const Settings base = default_settings("/srv/data");
  const Settings edited = every_field_changed(base);
  // Stands for settings that moved on while an edit was open: dark_mode and rx_hz no longer match
  // the base.
  Settings live = base;
  live.dark_mode = false;
  live.rx_hz = 7010000.0;
  Settings into = live;
  apply_changed_fields(into, base, base);
  EXPECT_EQ(into, live);  // nothing edited, nothing taken
  apply_changed_fields(into, base, edited);
  EXPECT_EQ(into, edited);  // every field edited, every field taken

  // Only pitch differs from the base. The edit still carries the base's rx_hz of 7024180 and
  // dark_mode true, yet the live 7010000 and false must survive; copying the whole edited record
  // would undo them.
  Settings one = base;
  one.pitch = 700.0f;
  into = live;
  apply_changed_fields(into, base, one);
  Settings expected = live;
  expected.pitch = 700.0f;
  EXPECT_EQ(into, expected);
}

TEST(Settings, DefaultsTakeTheRecordingsFolderFromTheDataFolder) {
  test::ScopedEnv appdata("APPDATA", "/srv/roaming");
  const Settings s = default_settings();
  EXPECT_EQ(s.rec_folder,
            path_to_utf8(std::filesystem::path("/srv/roaming") / "KORALDEMIN" / "Recordings"));
  // Called again, or given data_folder() explicitly, it must agree with the first result; appdata
  // is still in scope, so all three see the same APPDATA.
  EXPECT_EQ(default_settings(), s);
  EXPECT_EQ(default_settings(data_folder()), s);
}

}  // namespace
}  // namespace koral
