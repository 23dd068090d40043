/*
 * Drives the Perseus receiver code end to end against a fake driver library that records each call
 * as text and can be scripted to fail. A typical case builds a FakePerseus, brings the receiver up
 * through the local open helper, then compares the recorded calls, the error text or the received
 * samples with what is expected. Call order matters as much as content: configuration comes before
 * streaming, and shutdown has a fixed order of its own. Failure cases also check that the driver
 * was closed and its library released. Expected tuning bytes are written out literally, so a
 * change in the tuning arithmetic shows up here too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "pe_bytes.hpp"
#include "perseus/perseus.hpp"
#include "platform/path_text.hpp"
#include "support/fake_perseus/fake_perseus.hpp"
#include "support/temp_dir.hpp"

namespace koral {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A new file in place of the old one, which stays intact under another name for whoever has it
// loaded (Windows removes no library that is loaded, but renames one).
void overwrite(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::path aside = path;
  aside += ".old";
  std::filesystem::rename(path, aside);
  // The stream is a temporary, so it is flushed and closed when this statement ends, and the new
  // content is complete before the library check reads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// What the driver receives for an image: the path of its file and its descriptor, the maker's
// six bytes followed by two zero bytes.
std::string fpga_call(const test::FakePerseus& fake, const std::string& image,
                      const std::string& descriptor) {
  return "FpgaConfig(" + path_to_utf8(fake.folder() / (image + ".sbs")) + ", " + descriptor + ")";
}

// Belongs to the 96 kHz image, the default rate of Options, and must agree with the 96000 row in
// the rate table below.
constexpr const char* DESCRIPTOR_96K = "39 18 79 F5 90 8C 00 00";

// Defaults shared by the tests, so that a case names only what it varies. Designated initialisers
// must follow the declaration order, so reordering these fields breaks the callers. With the
// defaults, automatic selection at 7.03 MHz picks filter 5.
struct Options {
  uint32_t rate = 96000;
  double lo_hz = 7030000.0;
  uint32_t atten_db = 0;
  int32_t presel = AUTOMATIC_PRESELECTOR;
  bool iq_swap = false;
  bool preamp = false;
  bool dither = false;
};

// The result owns the running receiver: when it goes out of scope the device closes, which adds
// the shutdown calls to the fake's record. Tests that look only at the startup calls therefore
// read them while the result is still alive.
Result<PerseusStart> open(const std::string& dll, const Options& o = {}) {
  return open_perseus(dll, o.rate, o.lo_hz, o.atten_db, o.presel, o.iq_swap, o.preamp, o.dither);
}

// Blocks for up to ten seconds, because the samples arrive asynchronously. A timeout is recorded
// with EXPECT, since ASSERT cannot be used in a function that returns a value; callers therefore
// check the block's size as well.
IqBlock next_block(IqReceiver& iq) {
  IqBlock block;
  EXPECT_EQ(iq.recv_for(block, std::chrono::seconds(10)), RecvStatus::item);
  return block;
}

// The fake sends frame n as I = n, Q = -n (24 bits): every sample tells its place in the stream.
void expect_frames(const IqBlock& block, uint64_t first, bool iq_swap) {
  for (std::size_t k = 0; k < block.size(); ++k) {
    // Scales a 24-bit integer to the range -1 to 1. Frame numbers below 2^24 fit a float exactly
    // and the factor is a power of two, so the exact comparison below needs no tolerance: frame
    // 2048 gives I = 2^-12 and Q = -2^-12.
    const float n = static_cast<float>(first + k) * 0x1p-23f;
    const IqSample expected = iq_swap ? IqSample(-n, n) : IqSample(n, -n);
    if (block[k] != expected) {
      ADD_FAILURE() << "sample " << first + k << " is " << block[k];
      // Stops at the first mismatch; one lost frame would shift the rest of the block and report
      // thousands of failures.
      return;
    }
  }
}

TEST(OpenPerseus, BringsTheReceiverUpStreamsAndClosesInOrder) {
  test::FakePerseus fake;
  auto started = open(fake.dll().string(), {.atten_db = 25, .preamp = true, .dither = true});
  ASSERT_TRUE(started) << started.error();
  // Control byte 06 is preamp (04) plus dither (02). Bit 01 marks streaming and is sent only once
  // StartAsyncInput has succeeded, hence the second Sio with 07 and the same tuning word. The
  // attenuator takes steps of 10 dB, so 25 dB becomes 2.
  EXPECT_THAT(
      fake.calls(),
      ElementsAre("Open", "FirmwareDownload(0)", fpga_call(fake, "perseus96k24v31", DESCRIPTOR_96K),
                  "SetAttenuator(2)", "SetPreselector(5)", "Sio(06 DB F9 7E 16)",
                  "StartAsyncInput(12288)", "Sio(07 DB F9 7E 16)"));
  EXPECT_EQ(started->sample_rate, 96000u);
  EXPECT_EQ(started->center_hz, 7030000.0);
  EXPECT_EQ(started->description, "Perseus – 96 kHz");
  EXPECT_TRUE(started->device.streaming);

  uint64_t frames = 0;
  // The running count carries across blocks, so a frame lost or repeated between two of them is
  // caught as well: the blocks must start at 0, 2048 and 4096.
  for (int i = 0; i < 3; ++i) {
    const IqBlock block = next_block(started->iq);
    ASSERT_EQ(block.size(), 2048u);
    expect_frames(block, frames, false);
    frames += block.size();
  }

  close_perseus(started->device);
  close_perseus(started->device);  // a second close does nothing
  // Shutdown mirrors startup: the streaming bit is cleared first (07 back to 06), then the input
  // stops, then the device closes. The list is exact, so calls added by the second close would
  // fail it.
  EXPECT_THAT(fake.calls(),
              ElementsAre("Open", "FirmwareDownload(0)", testing::_, "SetAttenuator(2)",
                          "SetPreselector(5)", testing::_, "StartAsyncInput(12288)",
                          "Sio(07 DB F9 7E 16)", "Sio(06 DB F9 7E 16)", "StopAsyncInput", "Close"));
  // Blocks queued before the close may still be waiting; they are removed first so that the next
  // receive reports the closed state rather than an item.
  started->iq.drain();
  IqBlock block;
  EXPECT_EQ(started->iq.try_recv(block), RecvStatus::closed);
  EXPECT_TRUE(fake.freed_by_program());
}

struct RateCase {
  uint32_t rate;
  const char* image;
  const char* descriptor;  // as the maker's image file of that name needs it
  uint32_t block_bytes;
  const char* description;
};

TEST(OpenPerseus, PicksTheImageDescriptorAndBufferOfTheRate) {
  const RateCase cases[] = {
      {48000, "perseus48k24v31", "E4 37 73 7B 9A 6A 00 00", 6144, "Perseus – 48 kHz"},
      {96000, "perseus96k24v31", "39 18 79 F5 90 8C 00 00", 12288, "Perseus – 96 kHz"},
      {192000, "perseus192k24v31", "7B 39 26 75 9F 7B 00 00", 24576, "Perseus – 192 kHz"},
      {125000, "perseus125k24v21", "45 7C D4 3A 0E D4 00 00", 12288, "Perseus – 125 kHz"},
      {250000, "perseus250k24v21", "CF 4B 9F 02 B2 1E 00 00", 24576, "Perseus – 250 kHz"},
  };
  for (const auto& c : cases) {
    test::FakePerseus fake;
    auto started = open(fake.dll().string(), {.rate = c.rate});
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(started->sample_rate, c.rate);
    EXPECT_EQ(started->description, c.description);
    const auto calls = fake.calls();
    // Guards the fixed indexes below: a missing or extra startup call ends the test here instead
    // of reading the wrong entry.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[2], fpga_call(fake, c.image, c.descriptor));
    EXPECT_EQ(calls[6], "StartAsyncInput(" + std::to_string(c.block_bytes) + ")");
    EXPECT_EQ(next_block(started->iq).size(), c.block_bytes / 6) << c.rate;
  }
}

struct SettingCase {
  uint32_t atten_db;
  bool preamp;
  bool dither;
  int32_t presel;
  double lo_hz;
  const char* attenuator;
  const char* preselector;
  const char* tuning;  // the first Sio
};

// Attenuation is cut to whole tens and capped at 3: 9 dB gives 0, 10 gives 1, 200 gives 3. A fixed
// preselector overrides the automatic choice (3 instead of 5 at 7.03 MHz) and is capped at 10. The
// tuning word is hz * 2^32 / 80,000,000 with the fraction dropped, low byte first: 14,020,000 Hz
// gives 752,693,018, or 0x2CDD2F1A, sent as 1A 2F DD 2C.
TEST(OpenPerseus, SetsAttenuatorPreselectorAndControlByte) {
  const SettingCase cases[] = {
      {0, false, false, -1, 7030000.0, "SetAttenuator(0)", "SetPreselector(5)",
       "Sio(00 DB F9 7E 16)"},
      {9, false, true, -1, 7030000.0, "SetAttenuator(0)", "SetPreselector(5)",
       "Sio(02 DB F9 7E 16)"},
      {10, true, false, 3, 7030000.0, "SetAttenuator(1)", "SetPreselector(3)",
       "Sio(04 DB F9 7E 16)"},
      {30, true, true, 10, 14020000.0, "SetAttenuator(3)", "SetPreselector(10)",
       "Sio(06 1A 2F DD 2C)"},
      {200, false, false, 42, 14020000.0, "SetAttenuator(3)", "SetPreselector(10)",
       "Sio(00 1A 2F DD 2C)"},
      {0, false, false, -1, 14020000.0, "SetAttenuator(0)", "SetPreselector(7)",
       "Sio(00 1A 2F DD 2C)"},
  };
  for (const auto& c : cases) {
    test::FakePerseus fake;
    auto started = open(fake.dll().string(), {.lo_hz = c.lo_hz,
                                              .atten_db = c.atten_db,
                                              .presel = c.presel,
                                              .preamp = c.preamp,
                                              .dither = c.dither});
    ASSERT_TRUE(started) << started.error();
    const auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[3], c.attenuator);
    EXPECT_EQ(calls[4], c.preselector);
    EXPECT_EQ(calls[5], c.tuning);
    EXPECT_EQ(started->center_hz, c.lo_hz);
  }
}

TEST(OpenPerseus, SwapsIAndQOfTheStreamWhenAsked) {
  test::FakePerseus fake;
  auto started = open(fake.dll().string(), {.iq_swap = true});
  ASSERT_TRUE(started) << started.error();
  const IqBlock block = next_block(started->iq);
  ASSERT_EQ(block.size(), 2048u);
  expect_frames(block, 0, true);
}

TEST(OpenPerseus, RetriesTheFirmwareTwice) {
  test::FakePerseus fake;
  // Results are handed out in call order: two failures, one of them negative, then success. The
  // third attempt is the last one made, as the failure cases further down show.
  fake.script("FirmwareDownload", {5, -1, 0});
  auto started = open(fake.dll().string());
  ASSERT_TRUE(started) << started.error();
  const auto calls = fake.calls();
  ASSERT_GE(calls.size(), 5u);
  EXPECT_THAT(
      std::vector(calls.begin(), calls.begin() + 5),
      ElementsAre("Open", "FirmwareDownload(0)", "FirmwareDownload(0)", "FirmwareDownload(0)",
                  fpga_call(fake, "perseus96k24v31", DESCRIPTOR_96K)));
}

TEST(OpenPerseus, LoadsARelativePathFromTheCurrentFolder) {
  test::FakePerseus fake;
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(fake.folder());
  auto started = open("perseususb.dll");
  // The current folder belongs to the whole process, so it is restored before any assertion can
  // leave the test and affect the others.
  std::filesystem::current_path(before);
  ASSERT_TRUE(started) << started.error();
  // The image path handed to the driver is absolute too.
  EXPECT_EQ(fake.calls().at(2), fpga_call(fake, "perseus96k24v31", DESCRIPTOR_96K));
}

TEST(OpenPerseus, SearchesWhenTheConfiguredPathIsOnlySpace) {
  // Nothing usable lies beside the test program, and no install folder is searched here.
  ASSERT_EQ(find_perseus_dll(), std::nullopt);
  // An empty path and one made of spaces or tabs both count as not configured, so the error is
  // that of the search and not that of a missing file.
  for (const char* blank : {"", "   ", " \t "}) {
    auto started = open(blank);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(),
              "Libreria perseususb.dll (64 bit) non trovata: installa SDR Console V3 o indica il "
              "file nelle impostazioni");
  }
}

const char* const NOT_64BIT =
    "La perseususb.dll indicata è a 32 bit: serve quella a 64 bit (per esempio quella di SDR "
    "Console V3)";

// Each case spoils one thing before opening. The empty call list shows that the driver was never
// reached. A file that is no library at all gets the same message as a 32-bit one, here a valid
// header whose machine field is 0x014C instead of 0x8664.
TEST(OpenPerseus, RefusesBeforeLoadingWhatCannotBeUsed) {
  struct Case {
    const char* what;
    std::function<void(test::FakePerseus&)> arrange;
    Options options;
    std::string message;
  };
  const Case cases[] = {
      {"a text file of that name",
       [](test::FakePerseus& f) { overwrite(f.dll(), "non una libreria"); },
       {},
       NOT_64BIT},
      {"a 32-bit library",
       [](test::FakePerseus& f) { overwrite(f.dll(), test::pe_file(128, 0x014C, 512)); },
       {},
       NOT_64BIT},
      {"a rate without an image",
       [](test::FakePerseus&) {},
       {.rate = 44100},
       "Frequenza di campionamento non disponibile per il Perseus: 44100 Hz"},
      {"a missing image file",
       [](test::FakePerseus& f) { std::filesystem::remove(f.folder() / "perseus192k24v31.sbs"); },
       {.rate = 192000},
       "Manca il file perseus192k24v31.sbs accanto a perseususb.dll"},
  };
  for (const auto& c : cases) {
    test::FakePerseus fake;
    c.arrange(fake);
    auto started = open(fake.dll().string(), c.options);
    ASSERT_FALSE(started) << c.what;
    EXPECT_EQ(started.error(), c.message) << c.what;
    EXPECT_THAT(fake.calls(), IsEmpty()) << c.what;
  }
}

TEST(OpenPerseus, ReportsALibraryThatTheLoaderRefuses) {
  // The header of a 64-bit Windows library passes the check, but no loader takes the rest.
  test::TempDir dir;
  dir.write("perseususb.dll", test::pe_x86_64());
  // Present, though empty, so that a missing image cannot be the reason for the failure.
  dir.write("perseus96k24v31.sbs", "");
  auto started = open((dir / "perseususb.dll").string());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "Impossibile caricare perseususb.dll");
}

TEST(OpenPerseus, NamesAMissingFile) {
  test::TempDir dir;
  auto started = open((dir / "perseususb.dll").string());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "File non trovato: " + (dir / "perseususb.dll").string());
}

// Leaves out one entry point at a time. The functions are looked up before the first driver call,
// so nothing is recorded, yet the library is already loaded and has to be released.
TEST(OpenPerseus, NamesTheFirstMissingEntryPoint) {
  for (const auto& entry : test::FAKE_PERSEUS_ENTRY_POINTS) {
    test::FakePerseus fake(entry);
    auto started = open(fake.dll().string());
    ASSERT_FALSE(started) << entry;
    EXPECT_EQ(started.error(), "perseususb.dll non ha la funzione " + entry);
    EXPECT_THAT(fake.calls(), IsEmpty()) << entry;
    EXPECT_TRUE(fake.freed_by_program()) << entry;
  }
}

// One scripted failure. The results are returned in turn and the last one repeats: {7} makes all
// three firmware attempts fail with 7, while {1, 1, -2} shows that the reported code is that of
// the last attempt.
struct DriverFailure {
  const char* entry;
  std::vector<int32_t> results;
  std::string message;
  std::vector<std::string> calls;  // "FpgaConfig" stands for the full call
};

// What counts as failure differs by function: Open and StartAsyncInput fail with 0, whereas
// FirmwareDownload and FpgaConfig succeed with it. Close is expected after every failure, even
// that of Open, and no step after the failed one may appear.
TEST(OpenPerseus, ClosesAndFreesTheDriverAfterAFailedStep) {
  const std::string fpga = "FpgaConfig";
  const std::vector<std::string> up_to_fpga = {"Open", "FirmwareDownload(0)", fpga};
  // Takes its list by value, so the shared prefix stays unchanged for the next case.
  auto then_close = [](std::vector<std::string> calls) {
    calls.push_back("Close");
    return calls;
  };
  const DriverFailure cases[] = {
      {"Open",
       {0},
       "Perseus non trovato: controlla il cavo USB e chiudi gli altri programmi che lo usano "
       "(SDR Console, Perseus software)",
       {"Open", "Close"}},
      {"FirmwareDownload",
       {7},
       "Impossibile caricare il firmware nel Perseus (codice 7)",
       {"Open", "FirmwareDownload(0)", "FirmwareDownload(0)", "FirmwareDownload(0)", "Close"}},
      {"FirmwareDownload",
       {1, 1, -2},
       "Impossibile caricare il firmware nel Perseus (codice -2)",
       {"Open", "FirmwareDownload(0)", "FirmwareDownload(0)", "FirmwareDownload(0)", "Close"}},
      {"FpgaConfig", {1}, "File FPGA perseus96k24v31.sbs non trovato", then_close(up_to_fpga)},
      {"FpgaConfig",
       {2},
       "Errore USB durante la configurazione dell'FPGA del Perseus",
       then_close(up_to_fpga)},
      {"FpgaConfig", {3}, "Il firmware del Perseus non è stato caricato", then_close(up_to_fpga)},
      {"FpgaConfig",
       {4},
       "Configurazione FPGA del Perseus non riuscita (codice 4)",
       then_close(up_to_fpga)},
      {"FpgaConfig",
       {-1},
       "Configurazione FPGA del Perseus non riuscita (codice -1)",
       then_close(up_to_fpga)},
      {"StartAsyncInput",
       {0},
       "Il Perseus non ha avviato la trasmissione dei dati",
       {"Open", "FirmwareDownload(0)", fpga, "SetAttenuator(0)", "SetPreselector(5)",
        "Sio(00 DB F9 7E 16)", "StartAsyncInput(12288)", "Close"}},
  };
  for (const auto& c : cases) {
    test::FakePerseus fake;
    fake.script(c.entry, c.results);
    auto started = open(fake.dll().string());
    ASSERT_FALSE(started) << c.message;
    EXPECT_EQ(started.error(), c.message);
    std::vector<std::string> expected = c.calls;
    for (auto& call : expected) {
      // The full call contains the folder of this case's fake, which does not exist yet when the
      // table is built.
      if (call == fpga) call = fpga_call(fake, "perseus96k24v31", DESCRIPTOR_96K);
    }
    EXPECT_THAT(fake.calls(), ElementsAreArray(expected)) << c.message;
    EXPECT_TRUE(fake.freed_by_program()) << c.message;
  }
}

struct RetuneCase {
  uint32_t rate;
  double request_hz;
  double tuned_hz;
  const char* tuning;
  const char* preselector;
};

// Requests are held between a lower limit, here 96 kHz or half the 192 kHz rate, and 40 MHz; NaN
// ends at the lower limit. Control byte 01 shows that retuning leaves the stream running. The
// filter follows the clamped frequency, not the requested one: 45 MHz becomes 40 MHz and takes
// filter 10.
TEST(RetunePerseus, ClampsSendsTheWordAndChoosesTheFilter) {
  const RetuneCase cases[] = {
      {192000, 50000.0, 96000.0, "Sio(01 A8 A4 4E 00)", "SetPreselector(0)"},
      {192000, 45000000.0, 40000000.0, "Sio(01 00 00 00 80)", "SetPreselector(10)"},
      {192000, std::numeric_limits<double>::quiet_NaN(), 96000.0, "Sio(01 A8 A4 4E 00)",
       "SetPreselector(0)"},
      {96000, 14020000.0, 14020000.0, "Sio(01 1A 2F DD 2C)", "SetPreselector(7)"},
  };
  for (const auto& c : cases) {
    test::FakePerseus fake;
    auto started = open(fake.dll().string(), {.rate = c.rate});
    ASSERT_TRUE(started) << started.error();
    // Counts the startup calls, so that the comparison below sees only what the retune sent: the
    // tuning first, then the filter.
    const std::size_t before = fake.calls().size();
    EXPECT_EQ(retune_perseus(started->device, c.request_hz), c.tuned_hz);
    EXPECT_EQ(started->device.center_hz, c.tuned_hz);
    const auto calls = fake.calls();
    EXPECT_THAT(std::vector(calls.begin() + before, calls.end()),
                ElementsAre(c.tuning, c.preselector))
        << c.request_hz;
  }
}

// Control byte 03 is dither (02) plus streaming (01), so a retune must not reset the options given
// at opening. Automatic selection would take filter 7 at this frequency; the fixed 2 stays.
TEST(RetunePerseus, KeepsAFixedFilterAndTheControlByte) {
  test::FakePerseus fake;
  auto started = open(fake.dll().string(), {.presel = 2, .dither = true});
  ASSERT_TRUE(started) << started.error();
  retune_perseus(started->device, 14020000.0);
  const auto calls = fake.calls();
  EXPECT_THAT(std::vector(calls.end() - 2, calls.end()),
              ElementsAre("Sio(03 1A 2F DD 2C)", "SetPreselector(2)"));
}

TEST(PerseusDevice, ClosesWhenDropped) {
  test::FakePerseus fake;
  {
    auto started = open(fake.dll().string());
    ASSERT_TRUE(started) << started.error();
  }
  const auto calls = fake.calls();
  EXPECT_THAT(std::vector(calls.end() - 3, calls.end()),
              ElementsAre("Sio(00 DB F9 7E 16)", "StopAsyncInput", "Close"));
  EXPECT_TRUE(fake.freed_by_program());
}

TEST(PerseusDevice, ClosesTheOldReceiverWhenAnotherIsMovedIn) {
  test::FakePerseus first;
  test::FakePerseus second;
  auto a = open(first.dll().string());
  auto b = open(second.dll().string());
  ASSERT_TRUE(a && b);
  // Only the device moves. The assignment must shut down the first receiver before its handle is
  // lost, while the samples of the second still arrive through b->iq.
  a->device = std::move(b->device);
  EXPECT_EQ(first.calls().back(), "Close");
  EXPECT_TRUE(first.freed_by_program());
  // The moved device still streams from the second driver, and closes it once.
  EXPECT_EQ(next_block(b->iq).size(), 2048u);
  // The last call is still the one that switched streaming on, so the move itself sent nothing to
  // the second driver.
  EXPECT_EQ(second.calls().back(), "Sio(01 DB F9 7E 16)");
  close_perseus(a->device);
  // The moved-from device no longer owns a receiver, so closing it must not reach the driver; the
  // count of Close below would otherwise be 2.
  close_perseus(b->device);
  const auto calls = second.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Close"), 1);
}

}  // namespace
}  // namespace koral
