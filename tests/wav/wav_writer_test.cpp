/*
 * Checks the WAV recorder against real files in a temporary folder: 24-bit stereo I/Q samples
 * behind RIFF, fmt, LIST/INFO and data chunks. Most tests follow one path: create_ok makes the
 * file with its header, write_wav_frames appends blocks through an optional writer, and
 * finalize_wav settles the sizes. The result is then checked as raw bytes and again through
 * open_wav and read_wav_frames. The writer held in the optional changes during a recording: it
 * moves to a new file when the data pass the limit, and becomes empty when that file cannot be
 * made. Offsets such as 52 and 158 in the tests follow from the length of the INFO list used.
 */
#include "wav/wav_writer.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/path_text.hpp"
#include "platform/utc.hpp"
#include "support/temp_dir.hpp"
#include "wav/wav_reader.hpp"
#include "wav_bytes.hpp"

namespace koral {
namespace {

using namespace std::string_literals;
using test::counting_block;
using test::le16;
using test::le24;
using test::le32;
using test::read_file;

// Order and text lengths matter here. The rotation test replaces info[3], the QTR entry, and these
// values make the LIST chunk 110 bytes long, which puts the data size at offset 158 and the first
// sample at 162.
const std::vector<InfoEntry> RECORDING_INFO = {
    {"IART", ""},    {"CALL", ""},           {"QTH", ""},        {"QTR", "2024-03-05 07:08:09"},
    {"CHAN", "I/Q"}, {"ISFT", "KORALDEMIN"}, {"QRG", "7030000"},
};

// The small data_limit that some tests pass makes a recording rotate after a few blocks instead of
// after gigabytes.
WavWriter create_ok(const std::filesystem::path& path, std::uint32_t rate,
                    const std::vector<InfoEntry>& info, std::uint64_t data_limit = WAV_DATA_LIMIT) {
  Result<WavWriter> created = create_wav(path, rate, info, data_limit);
  EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error());
  // A writer has to be returned, and gtest's ASSERT macros work only in functions returning void,
  // so a failed creation is reported above and then ends the whole test program.
  if (!created) std::abort();
  return std::move(created).value();
}

// Reads a little-endian 32-bit field: 0A 18 00 00 gives 0x180A, which is 6154. The caller must
// make sure that four bytes exist from `at`.
std::uint32_t u32_in(const std::string& bytes, std::size_t at) {
  // Each byte goes through unsigned char first. Where char is signed, a byte of 0x80 or more would
  // otherwise widen to a negative number and set all the higher bits of the result.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// The same frames as the player gives them back.
IqBlock counted_back(int first, int n) {
  IqBlock b;
  for (int i = first; i < first + n; ++i) b.emplace_back(i * 0x1p-23f, -i * 0x1p-23f);
  return b;
}

// Covers the whole path once: clipped and NaN samples, an empty block, uneven block sizes, the
// exact header, and the reading back.
TEST(WavWriter, RecordingOfAThousandFramesReadsBackByteForByte) {
  test::TempDir dir;
  const auto path = dir / "20240305_070809Z_7030kHz.wav";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::optional<WavWriter> recorder = create_ok(path, 96000, RECORDING_INFO);
  const RecordingSpec wanted{path.string(), RECORDING_INFO, 96000};
  write_wav_frames(recorder, wanted,
                   IqBlock{{0.5f, -0.5f}, {2.0f, nan}, {-2.0f, 1.0f}, {-1.0f, 0}});
  // An empty block must add nothing: the frame count checked below still comes to 1000.
  write_wav_frames(recorder, wanted, IqBlock{});
  // The first block gave 4 frames, and six blocks of 166 give the other 996. Each block starts
  // counting at its own frame number, so a lost or repeated block would show when read back.
  for (int done = 4; done < 1000; done += 166) {
    write_wav_frames(recorder, wanted, counting_block(done, std::min(166, 1000 - done)));
  }
  ASSERT_TRUE(recorder);
  EXPECT_EQ(recorder->frames, 1000u);
  ASSERT_TRUE(finalize_wav(std::move(*recorder)).ok());

  // The RIFF size leaves out its own 8-byte start: 162 + 6000 - 8 = 6154. A frame is 6 bytes, so
  // the byte rate is 96000 * 6 = 576000. An INFO size counts the closing zero but not the padding
  // byte: KORALDEMIN is 10 + 1 = 11, stored in 12 bytes.
  const std::string header =
      "RIFF" + le32(6154) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(2) + le32(96000) +
      le32(576000) + le16(6) + le16(24) + "LIST" + le32(110) + "INFO" + "IART" + le32(1) + "\0\0"s +
      "CALL" + le32(1) + "\0\0"s + "QTH " + le32(1) + "\0\0"s + "QTR " + le32(20) +
      "2024-03-05 07:08:09\0"s + "CHAN" + le32(4) + "I/Q\0"s + "ISFT" + le32(11) +
      "KORALDEMIN\0\0"s + "QRG " + le32(8) + "7030000\0"s + "data" + le32(6000);
  const std::string bytes = read_file(path);
  ASSERT_EQ(bytes.size(), 162u + 6000u);
  EXPECT_EQ(bytes.substr(0, 162), header);
  // 0.5, -0.5 | 2.0, NaN | -2.0, 1.0 | -1.0, 0.0
  EXPECT_EQ(bytes.substr(162, 24),
            "\xFF\xFF\x3F\x01\x00\xC0\xFF\xFF\x7F\x00\x00\x00"
            "\x01\x00\x80\xFF\xFF\x7F\x01\x00\x80\x00\x00\x00"s);

  Result<OpenedWav> opened = open_wav(path, 1.0, false);
  ASSERT_TRUE(opened.ok()) << opened.error();
  OpenedWav& w = opened.value();
  // The centre frequency comes from the QRG entry, not from the 1.0 given to open_wav.
  EXPECT_EQ(w.centre_hz, 7030000.0);
  EXPECT_EQ(w.description, "File 20240305_070809Z_7030kHz.wav");
  EXPECT_EQ(w.info, RECORDING_INFO);
  EXPECT_EQ(w.sample_rate, 96000.0);
  EXPECT_EQ(w.reader.total_frames, 1000u);
  // More frames are asked for than the file has; the read ends at the last one.
  const IqBlock back = read_wav_frames(w.reader, 2000, false);
  ASSERT_EQ(back.size(), 1000u);
  // 0.5 * 8388607 is 4194303.5, cut to 4194303. The player divides by 2^23, so the value comes
  // back slightly under 0.5.
  EXPECT_EQ(back[0], IqSample(4194303 * 0x1p-23f, -4194303 * 0x1p-23f));
  EXPECT_EQ(back[1], IqSample(8388607 * 0x1p-23f, 0.0f));
  EXPECT_EQ(IqBlock(back.begin() + 4, back.end()), counted_back(4, 996));
}

// Samples are scaled by 8388607, limited to that value on both sides and cut toward zero. NaN
// becomes silence.
TEST(WavWriter, CodesSamplesAsTruncated24BitValues) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x;
    std::string bytes;
  };
  const Case cases[] = {
      {0.5f, "\xFF\xFF\x3F"s},
      {-0.5f, "\x01\x00\xC0"s},
      {1.0f, "\xFF\xFF\x7F"s},
      {-1.0f, "\x01\x00\x80"s},  // -8388608 is never written
      {2.0f, "\xFF\xFF\x7F"s},
      {-2.0f, "\x01\x00\x80"s},
      {inf, "\xFF\xFF\x7F"s},
      {-inf, "\x01\x00\x80"s},
      {std::numeric_limits<float>::quiet_NaN(), "\x00\x00\x00"s},
      {0.0f, "\x00\x00\x00"s},
      {1e-7f, "\x00\x00\x00"s},  // 0.84 steps, toward zero
      {-1e-7f, "\x00\x00\x00"s},
      {-2.5e-7f, "\xFE\xFF\xFF"s},  // -2.1 steps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    std::uint8_t out[6] = {};
    encode_wav_frame({c.x, -c.x}, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), c.bytes);
  }
}

// Tags are brought to four characters, by spaces or by cutting, so LONGTAG comes back as LONG,
// while the spaces are dropped again on reading. Sizes count UTF-8 bytes: è is 2 plus the closing
// zero, so 3, padded to 4.
TEST(WavWriter, InfoEntriesArePaddedAndReadBack) {
  test::TempDir dir;
  const auto path = dir / "pad.wav";
  const std::vector<InfoEntry> info = {{"QRG", "ab"}, {"LONGTAG", "abc"}, {"IA", "è"}};
  ASSERT_TRUE(finalize_wav(create_ok(path, 48000, info)).ok());
  const std::string bytes = read_file(path);
  // L = 4 + (8 + 4) + (8 + 4) + (8 + 4)
  EXPECT_EQ(bytes.substr(36, 56), "LIST" + le32(40) + "INFO" + "QRG " + le32(3) + "ab\0\0"s +
                                      "LONG" + le32(4) + "abc\0"s + "IA  " + le32(3) +
                                      "\xC3\xA8\0\0"s + "data" + le32(0));
  Result<OpenedWav> opened = open_wav(path, 0.0, false);
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened->info, (std::vector<InfoEntry>{{"QRG", "ab"}, {"LONG", "abc"}, {"IA", "è"}}));
}

TEST(WavWriter, EmptyInfoListStillWritesTheListChunk) {
  test::TempDir dir;
  const auto path = dir / "bare.wav";
  ASSERT_TRUE(finalize_wav(create_ok(path, 8000, {})).ok());
  const std::string bytes = read_file(path);
  // With no entries the LIST chunk holds only the word INFO, hence its size of 4. The header is
  // then 56 bytes, with the data size at offset 52.
  EXPECT_EQ(bytes, "RIFF" + le32(48) + "WAVEfmt " + le32(16) + le16(1) + le16(2) + le32(8000) +
                       le32(48000) + le16(6) + le16(24) + "LIST" + le32(4) + "INFO" + "data" +
                       le32(0));
}

TEST(WavWriter, HeaderAlreadyOnDiskWhenCreated) {
  test::TempDir dir;
  const auto path = dir / "new.wav";
  WavWriter w = create_ok(path, 96000, RECORDING_INFO);
  EXPECT_EQ(w.data_size_offset, 158u);
  // Read while the writer is still open: the header must reach the file at creation, with both
  // sizes zero until they are first rewritten.
  const std::string bytes = read_file(path);
  ASSERT_EQ(bytes.size(), 162u);
  EXPECT_EQ(u32_in(bytes, 4), 0u);
  EXPECT_EQ(u32_in(bytes, 158), 0u);
  (void)finalize_wav(std::move(w));
}

TEST(WavWriter, ARecordingCutShortKeepsAllButItsLastSecond) {
  // What a crash or a power loss leaves: the file as written so far, never finalised.
  struct Case {
    int blocks;                   // of 10 ms at 8000 Hz
    std::uint64_t frames_played;  // as the player finds them
  };
  // The sizes in the header advance by whole seconds of 8000 frames. 490 blocks are 39200 frames,
  // so the header tells of 32000; 1000 blocks are exactly 80000 frames, and the block that
  // completes the second already counts.
  for (const Case& c : {Case{490, 32000}, Case{1240, 96000}, Case{1000, 80000}, Case{990, 72000}}) {
    SCOPED_TRACE(c.blocks);
    test::TempDir dir;
    const auto path = dir / "live.wav";
    constexpr std::uint32_t rate = 8000;
    std::optional<WavWriter> recorder = create_ok(path, rate, {});
    const RecordingSpec wanted{path.string(), {}, rate};
    for (int b = 0; b < c.blocks; ++b)
      write_wav_frames(recorder, wanted, counting_block(b * 80, 80));
    // Reading the file before finalize_wav stands for the cut: samples after the last size update
    // may be there, but the player goes by the header.
    const std::string bytes = read_file(path);
    EXPECT_EQ(u32_in(bytes, 52), c.frames_played * 6);
    EXPECT_EQ(u32_in(bytes, 4), 56 + c.frames_played * 6 - 8);
    Result<OpenedWav> opened = open_wav(path, 0.0, false);
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(opened->reader.total_frames, c.frames_played);
    const IqBlock back = read_wav_frames(opened->reader, c.frames_played, false);
    ASSERT_EQ(back.size(), c.frames_played);
    EXPECT_EQ(back.back().real(), static_cast<float>(c.frames_played - 1) * 0x1p-23f);

    // Finalised, the file has every frame, the later ones in place after the rewrites.
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(finalize_wav(std::move(*recorder)).ok());
    const std::string final_bytes = read_file(path);
    EXPECT_EQ(final_bytes.size(), 56u + c.blocks * 80u * 6u);
    EXPECT_EQ(u32_in(final_bytes, 52), static_cast<std::uint32_t>(c.blocks * 80 * 6));
    EXPECT_EQ(u32_in(final_bytes, 4), final_bytes.size() - 8);
  }
}

// Pages of the byte range [from, to) of a file that the system holds written in memory but not
// yet on the disk; nothing where the system cannot tell (its cachestat call came with Linux 6.5)
// or where the file lives in memory anyway.
std::optional<std::uint64_t> dirty_pages(const std::filesystem::path& file, std::uint64_t from,
                                         std::uint64_t to) {
#ifdef _WIN32
  (void)file, (void)from, (void)to;
  return std::nullopt;  // Windows tells no file's pages that wait
#else
  // The two structs are handed to the kernel as they are, so the order and width of their fields
  // must match the cachestat call. `to` must not be below `from`, as the subtraction is unsigned.
  struct Range {
    std::uint64_t off, len;
  } range{from, to - from};
  struct Stat {
    std::uint64_t cache, dirty, writeback, evicted, recently_evicted;
  } stat{};
  constexpr long CACHESTAT = 451;
  struct statfs fs {};
  // In tmpfs the pages have no disk to go to, so a count would say nothing about syncing.
  if (::statfs(file.c_str(), &fs) != 0 || fs.f_type == TMPFS_MAGIC) return std::nullopt;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const long r = ::syscall(CACHESTAT, fd, &range, &stat, 0);
  ::close(fd);
  // A kernel without the call, or one that refuses it, ends here as "cannot tell", which callers
  // must keep apart from a count of zero.
  if (r != 0) return std::nullopt;
  // Pages under writeback have been sent but have not yet arrived, so they still count as waiting.
  return stat.dirty + stat.writeback;
#endif
}

TEST(WavWriter, ARecordingsDataAreOnTheDiskEverySecond) {
  test::TempDir dir;
  const auto path = dir / "synced.wav";
  constexpr std::uint32_t rate = 96000;
  std::optional<WavWriter> recorder = create_ok(path, rate, {});
  const RecordingSpec wanted{path.string(), {}, rate};
  if (!dirty_pages(path, 0, 4096)) GTEST_SKIP() << "the system does not say which pages wait";
  // A second and a half: after the first second its sizes are written and its data sent on.
  for (int b = 0; b < 150; ++b) write_wav_frames(recorder, wanted, counting_block(b * 960, 960));
  // The pages of that second's samples, without the header's, which is rewritten every second.
  const std::uint64_t first_second_end = (56 + rate * 6) / 4096 * 4096;
  // The end is rounded down to a page: 576056 becomes 573440. The page beyond it also holds
  // samples of the next second, which may rightly still be waiting.
  std::optional<std::uint64_t> waiting = dirty_pages(path, 4096, first_second_end);
  // Sent from a thread of its own: it is given time. The system itself would keep them in
  // memory for minutes.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // An answer that goes missing midway ends the loop, but it then fails the check below, since an
  // empty optional does not equal 0.
  while (waiting.value_or(0) > 0 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    waiting = dirty_pages(path, 4096, first_second_end);
  }
  EXPECT_EQ(waiting, 0u);
  ASSERT_TRUE(recorder);
  ASSERT_TRUE(finalize_wav(*recorder).ok());
}

// The block that passes the limit is written whole to the old file, and the same call then opens
// the next one. Three blocks make 540 bytes and the fourth 720, so the first file ends with 120
// frames.
TEST(WavWriter, RotatesIntoAContinuationFilePastTheLimit) {
  test::TempDir dir;
  const std::string first = (dir / "20240305_070809Z_7030kHz.wav").string();
  const RecordingSpec wanted{first, RECORDING_INFO, 96000};
  // 600 bytes: the data pass the limit with the fourth block of 30 frames (720 bytes).
  std::optional<WavWriter> recorder = create_ok(first, 96000, RECORDING_INFO, 600);
  // The clock is read on both sides of the rotation, so the time in the new name can be checked
  // without knowing the exact second.
  const std::uint64_t before = unix_now();
  for (int block = 0; block < 4; ++block) {
    ASSERT_EQ(recorder->path, first);
    write_wav_frames(recorder, wanted, counting_block(block * 30, 30));
  }
  const std::uint64_t after = unix_now();
  ASSERT_TRUE(recorder);
  const std::string next = recorder->path.string();
  EXPECT_EQ(recorder->frames, 0u);
  // The frame count starts again with each file, but the recording's length runs on across them.
  EXPECT_DOUBLE_EQ(wav_recording_seconds(*recorder), 120.0 / 96000.0);
  write_wav_frames(recorder, wanted, counting_block(120, 30));
  EXPECT_DOUBLE_EQ(wav_recording_seconds(*recorder), 150.0 / 96000.0);
  ASSERT_TRUE(finalize_wav(std::move(*recorder)).ok());

  const std::string stem = (dir / "20240305_070809Z_7030kHz_").string();
  ASSERT_EQ(next.substr(0, stem.size()), stem);
  ASSERT_EQ(next.substr(next.size() - 4), ".wav");
  const std::uint64_t stamp = std::stoull(next.substr(stem.size(), next.size() - 4 - stem.size()));
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);

  struct Expect {
    std::string path;
    int first_frame;
    std::uint64_t frames;
    std::string qtr;  // each file's own start
  };
  for (const Expect& e :
       {Expect{first, 0, 120, "2024-03-05 07:08:09"}, Expect{next, 120, 30, qtr_text(stamp)}}) {
    SCOPED_TRACE(e.path);
    const std::string bytes = read_file(e.path);
    // Offset 158 holds for both files because the new QTR text is as long as the one it replaces.
    EXPECT_EQ(u32_in(bytes, 158), e.frames * 6);
    EXPECT_EQ(u32_in(bytes, 4), bytes.size() - 8);
    Result<OpenedWav> opened = open_wav(e.path, 0.0, false);
    ASSERT_TRUE(opened.ok()) << opened.error();
    std::vector<InfoEntry> info = RECORDING_INFO;
    info[3].value = e.qtr;
    EXPECT_EQ(opened->info, info);
    EXPECT_EQ(opened->sample_rate, 96000.0);
    EXPECT_EQ(read_wav_frames(opened->reader, 1000, false),
              counted_back(e.first_frame, static_cast<int>(e.frames)));
  }
}

TEST(WavWriter, RotationsWithinOneSecondTakeFreeNamesAndLoseNothing) {
  test::TempDir dir;
  const std::string first = (dir / "rec.wav").string();
  const RecordingSpec wanted{first, {}, 8000};
  // A continuation named by the time already exists: it is left alone, like the first file's.
  const std::uint64_t now = unix_now();
  const std::string taken = "rec_" + std::to_string(now) + ".wav";
  dir.write(taken, "someone else's");
  // Every block passes the limit: each rotation comes within the same second as the last.
  std::optional<WavWriter> recorder = create_ok(first, 8000, {}, 50);
  for (int block = 0; block < 6; ++block)
    write_wav_frames(recorder, wanted, counting_block(block * 10, 10));
  ASSERT_TRUE(recorder);
  ASSERT_TRUE(finalize_wav(std::move(*recorder)).ok());
  if (unix_now() != now) GTEST_SKIP() << "the clock passed a second: the names are not all taken";

  EXPECT_EQ(read_file(dir / taken), "someone else's");
  const std::string stem = "rec_" + std::to_string(now);
  const std::vector<std::string> names = {"rec.wav",       stem + "_2.wav", stem + "_3.wav",
                                          stem + "_4.wav", stem + "_5.wav", stem + "_6.wav",
                                          stem + "_7.wav"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    Result<OpenedWav> opened = open_wav(dir / names[i], 0.0, false);
    ASSERT_TRUE(opened.ok()) << opened.error();
    // The sixth rotation opens a file that gets no block, so the last name holds a valid recording
    // of no frames.
    const int frames = i + 1 < names.size() ? 10 : 0;
    EXPECT_EQ(read_wav_frames(opened->reader, 100, false),
              counted_back(static_cast<int>(i) * 10, frames));
  }
}

TEST(WavWriter, NeverReplacesAFileThatIsThere) {
  test::TempDir dir;
  const auto path = dir.write("old.wav", "the user's recording");
  Result<WavWriter> created = create_wav(path, 96000, RECORDING_INFO);
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error(), "Impossibile creare il file: Il file esiste già");
  EXPECT_EQ(read_file(path), "the user's recording");

  // The free-name form goes past it, and past a folder of the next name too.
  std::filesystem::create_directory(dir / "old_2.wav");
  Result<WavWriter> beside = create_wav_at_free_name(path, 96000, {});
  ASSERT_TRUE(beside.ok()) << beside.error();
  EXPECT_EQ(beside->path, dir / "old_3.wav");
  ASSERT_TRUE(finalize_wav(std::move(beside).value()).ok());
  EXPECT_EQ(read_file(path), "the user's recording");
}

// Only the first entry tagged QTR, in either letter case, gets the new time. A second one and the
// longer QTRX stay as they are, and a list without QTR gains none.
TEST(WavWriter, AContinuationsQtrNamesItsOwnStart) {
  const struct {
    std::vector<InfoEntry> info;
    std::vector<InfoEntry> expected;
  } cases[] = {
      {{{"IART", "Ada"}, {"qtr", "2024-03-05 07:08:09"}, {"QTR", "x"}},
       {{"IART", "Ada"}, {"qtr", "2024-03-05 08:06:02"}, {"QTR", "x"}}},
      {{{"QTRX", "keep"}, {"CHAN", "I/Q"}}, {{"QTRX", "keep"}, {"CHAN", "I/Q"}}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(continuation_info(c.info, 1709625962), c.expected);
}

TEST(WavWriter, RecordingEndsWhenTheContinuationCannotBeCreated) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps a folder that holds an open file from being removed, which is "
                  "how this test makes the continuation fail";
#endif
  test::TempDir dir;
  const auto folder = dir / "gone";
  std::filesystem::create_directory(folder);
  const std::string first = (folder / "rec.wav").string();
  const RecordingSpec wanted{first, {}, 8000};
  std::optional<WavWriter> recorder = create_ok(first, 8000, {}, 100);
  // The open file can still be written after its folder is gone, so the first block succeeds. The
  // second brings the data to 120 bytes, over the limit of 100, and the rotation finds no folder
  // to create in.
  std::filesystem::remove_all(folder);
  write_wav_frames(recorder, wanted, counting_block(0, 10));
  ASSERT_TRUE(recorder);
  write_wav_frames(recorder, wanted, counting_block(10, 10));
  EXPECT_FALSE(recorder);
  write_wav_frames(recorder, wanted, counting_block(20, 10));  // nothing to write to
  EXPECT_FALSE(recorder);
}

TEST(WavWriter, FileThatCannotBeCreatedGivesTheMessage) {
  test::TempDir dir;
  Result<WavWriter> created = create_wav(dir / "no" / "such.wav", 96000, RECORDING_INFO);
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error(), "Impossibile creare il file: File o cartella inesistente");
}

// The time goes before a final .wav, which is added where the name has none. Other dots stay,
// whether in the name or in a folder.
TEST(WavWriter, ContinuationNamesComeFromTheFirstPath) {
  struct Case {
    std::string first;
    std::uint64_t time;
    std::string expected;
  };
  const Case cases[] = {
      {"rec/20240305_070809Z_7030kHz.wav", 1709625962,
       "rec/20240305_070809Z_7030kHz_1709625962.wav"},
      {"a.b.wav", 5, "a.b_5.wav"},
      {"plain", 0, "plain_0.wav"},
      {"dir.d/take", 7, "dir.d/take_7.wav"},
      {"Città/è.wav", 9, "Città/è_9.wav"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_to_utf8(wav_continuation_path(c.first, c.time)), c.expected);
  }
}

}  // namespace
}  // namespace koral
