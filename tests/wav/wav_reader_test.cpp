#include "wav/wav_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/fifo.hpp"
#include "support/temp_dir.hpp"
#include "wav_bytes.hpp"

namespace koral {
namespace {

using namespace std::string_literals;
using test::chunk;
using test::extensible_fmt_body;
using test::float_bytes;
using test::fmt_body;
using test::le16;
using test::le24;
using test::le32;
using test::riff;

constexpr double LO_HZ = 3500000.0;

std::string fmt_chunk(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                      std::uint16_t bits) {
  return chunk("fmt ", fmt_body(tag, channels, rate, bits));
}

// A 16-bit stereo file at 48 kHz with the given frames as (I, Q) sample values.
std::string pcm16_file(const std::vector<std::pair<int16_t, int16_t>>& frames,
                       std::string_view extra_chunks = "") {
  std::string data;
  for (auto [i, q] : frames) {
    data += le16(static_cast<std::uint16_t>(i)) + le16(static_cast<std::uint16_t>(q));
  }
  return riff(fmt_chunk(1, 2, 48000, 16) + chunk("data", data) + std::string(extra_chunks));
}

OpenedWav open_ok(const std::filesystem::path& path, bool swap = false) {
  Result<OpenedWav> opened = open_wav(path, LO_HZ, swap);
  EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error());
  if (!opened) std::abort();
  return std::move(opened).value();
}

TEST(WavReader, DecodesEveryFormatToFullScale) {
  struct Case {
    const char* name;
    std::string fmt;
    std::string data;
    IqBlock expected;
    std::uint16_t channels;
    std::uint16_t bits;
  };
  const float q15 = 0x1p-15f;
  const float q23 = 0x1p-23f;
  const Case cases[] = {
      {"16-bit stereo",
       fmt_body(1, 2, 48000, 16),
       le16(0x4000) + le16(0x8000) + le16(0x7FFF) + le16(0xFFFF),
       {{0.5f, -1.0f}, {32767 * q15, -q15}},
       2,
       16},
      {"16-bit mono",
       fmt_body(1, 1, 48000, 16),
       le16(0xC000) + le16(0x0001),
       {{-0.5f, 0.0f}, {q15, 0.0f}},
       1,
       16},
      {"24-bit stereo",
       fmt_body(1, 2, 96000, 24),
       le24(0x400000) + le24(0x800000) + le24(0x7FFFFF) + le24(0xFFFFFF),
       {{0.5f, -1.0f}, {8388607 * q23, -q23}},
       2,
       24},
      {"24-bit mono", fmt_body(1, 1, 96000, 24), le24(0xC00000), {{-0.5f, 0.0f}}, 1, 24},
      {"32-bit integer",
       fmt_body(1, 2, 192000, 32),
       le32(0x40000000) + le32(0x80000000),
       {{0.5f, -1.0f}},
       2,
       32},
      {"32-bit float",
       fmt_body(3, 2, 192000, 32),
       float_bytes(0.25f) + float_bytes(-0.75f),
       {{0.25f, -0.75f}},
       2,
       32},
      {"extensible float",
       extensible_fmt_body(2, 192000, 32, 3),
       float_bytes(0.25f) + float_bytes(-0.75f),
       {{0.25f, -0.75f}},
       2,
       32},
      // The same bytes as integers: 0x3E800000 / 2^31.
      {"extensible integer",
       extensible_fmt_body(2, 192000, 32, 1),
       float_bytes(0.25f) + float_bytes(-0.75f),
       {{0.48828125f, static_cast<float>(static_cast<int32_t>(0xBF400000)) * 0x1p-31f}},
       2,
       32},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.write("f.wav", riff(chunk("fmt ", c.fmt) + chunk("data", c.data)));
    OpenedWav w = open_ok(path);
    EXPECT_EQ(w.reader.total_frames, c.expected.size());
    EXPECT_EQ(w.file_info.channels, c.channels);
    EXPECT_EQ(w.file_info.bits, c.bits);
    EXPECT_EQ(read_wav_frames(w.reader, 100, false), c.expected);
  }
}

TEST(WavReader, SwapExchangesIAndQInStereoAndMono) {
  struct Case {
    std::uint16_t channels;
    bool swap;
    IqSample expected;
  };
  const Case cases[] = {
      {2, false, {0.5f, -0.5f}},
      {2, true, {-0.5f, 0.5f}},
      {1, false, {0.5f, 0.0f}},
      {1, true, {0.0f, 0.5f}},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + (c.swap ? " swapped" : ""));
    const std::string data = c.channels == 2 ? le16(0x4000) + le16(0xC000) : le16(0x4000);
    const auto path =
        dir.write("f.wav", riff(fmt_chunk(1, c.channels, 48000, 16) + chunk("data", data)));
    OpenedWav w = open_ok(path, c.swap);
    EXPECT_EQ(w.file_info.iq_swap, c.swap);
    EXPECT_EQ(read_wav_frames(w.reader, 1, c.swap), IqBlock{c.expected});
  }
}

TEST(WavReader, RefusesWhatItCannotPlayWithOneMessage) {
  const std::string data = chunk("data", le16(0) + le16(0));
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {"shorter than 12 bytes", "RIFF\0\0\0\0WAV"s, "Il file finisce prima del previsto"},
      {"not RIFF", "RIFX" + le32(4) + "WAVE" + fmt_chunk(1, 2, 48000, 16) + data,
       "Non è un file WAV"},
      {"not WAVE", "RIFF" + le32(4) + "AVI " + fmt_chunk(1, 2, 48000, 16) + data,
       "Non è un file WAV"},
      {"no data", riff(fmt_chunk(1, 2, 48000, 16)), "Il file WAV non contiene dati"},
      {"no fmt", riff(data), "Canali non supportati: 0"},
      {"three channels", riff(fmt_chunk(1, 3, 48000, 16) + data), "Canali non supportati: 3"},
      {"8 bits", riff(fmt_chunk(1, 2, 48000, 8) + data), "Bit per campione non supportati: 8"},
      {"20 bits", riff(fmt_chunk(1, 2, 48000, 20) + data), "Bit per campione non supportati: 20"},
      {"short fmt", riff(chunk("fmt ", fmt_body(1, 2, 48000, 16).substr(0, 14)) + data),
       "Formato non leggibile: il blocco \"fmt \" ha solo 14 byte"},
      // A later "fmt " replaces an earlier one, also with nothing.
      {"short fmt after a good one",
       riff(fmt_chunk(1, 2, 48000, 16) + chunk("fmt ", "\1\0"s) + data),
       "Formato non leggibile: il blocco \"fmt \" ha solo 2 byte"},
      {"rate 0", riff(fmt_chunk(1, 2, 0, 16) + data),
       "Frequenza di campionamento non supportata: 0 Hz"},
      {"rate below 8 kHz", riff(fmt_chunk(1, 2, 7999, 16) + data),
       "Frequenza di campionamento non supportata: 7999 Hz"},
      {"rate above 2 MHz", riff(fmt_chunk(1, 2, 2000001, 16) + data),
       "Frequenza di campionamento non supportata: 2000001 Hz"},
      {"largest rate", riff(fmt_chunk(1, 2, 4294967295u, 16) + data),
       "Frequenza di campionamento non supportata: 4294967295 Hz"},
      // Codings that are neither integer PCM nor IEEE float would decode as noise.
      {"tag 0", riff(fmt_chunk(0, 2, 48000, 16) + data),
       "Formato dei campioni non supportato: tag 0"},
      {"ADPCM", riff(fmt_chunk(2, 2, 48000, 16) + data),
       "Formato dei campioni non supportato: tag 2"},
      {"A-law", riff(fmt_chunk(6, 2, 48000, 16) + data),
       "Formato dei campioni non supportato: tag 6"},
      {"MPEG", riff(fmt_chunk(0x55, 1, 48000, 16) + data),
       "Formato dei campioni non supportato: tag 85"},
      // The coding is named even when its bits or channels would be refused too.
      {"IMA ADPCM at 4 bits", riff(fmt_chunk(0x11, 2, 48000, 4) + data),
       "Formato dei campioni non supportato: tag 17"},
      {"MPEG at 0 bits and 6 channels", riff(fmt_chunk(0x55, 6, 48000, 0) + data),
       "Formato dei campioni non supportato: tag 85"},
      {"extensible A-law at 8 bits",
       riff(chunk("fmt ", extensible_fmt_body(2, 48000, 8, 6)) + data),
       "Formato dei campioni non supportato: tag 65534, sottoformato 6"},
      {"extensible A-law", riff(chunk("fmt ", extensible_fmt_body(2, 48000, 16, 6)) + data),
       "Formato dei campioni non supportato: tag 65534, sottoformato 6"},
      {"extensible without its sub-format",
       riff(chunk("fmt ", extensible_fmt_body(2, 48000, 16, 1).substr(0, 24)) + data),
       "Formato dei campioni non supportato: tag 65534 senza sottoformato"},
      {"float at 16 bits", riff(fmt_chunk(3, 2, 48000, 16) + data),
       "Formato dei campioni non supportato: tag 3 a 16 bit"},
      {"float at 24 bits", riff(fmt_chunk(3, 2, 48000, 24) + chunk("data", std::string(6, '\0'))),
       "Formato dei campioni non supportato: tag 3 a 24 bit"},
      {"extensible float at 24 bits",
       riff(chunk("fmt ", extensible_fmt_body(2, 48000, 24, 3)) +
            chunk("data", std::string(6, '\0'))),
       "Formato dei campioni non supportato: tag 65534 a 24 bit"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<OpenedWav> opened = open_wav(dir.write("f.wav", c.bytes), LO_HZ, false);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), c.message);
  }
}

TEST(WavReader, OpensOnlyARegularFileAndSaysWhyInItalian) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "folder.wav");
  const std::filesystem::path fifo = dir / "pipe.wav";
  const bool have_fifo = test::make_fifo(fifo);
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string message;
  };
  std::vector<Case> cases = {
      {"missing", dir / "missing.wav", "Impossibile aprire il file: File o cartella inesistente"},
      {"folder", dir / "folder.wav", "Impossibile aprire il file: È una cartella"},
      {"below a file", dir.write("plain", "x") / "f.wav",
#ifdef _WIN32
       // Windows reports a name below a file as a path that is not there.
       "Impossibile aprire il file: File o cartella inesistente"},
#else
       "Impossibile aprire il file: Non è una cartella"},
#endif
  };
  // Opening a pipe nobody writes to would wait for ever.
  if (have_fifo)
    cases.push_back({"pipe", fifo, "Impossibile aprire il file: Non è un file ordinario"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<OpenedWav> opened = open_wav(c.path, LO_HZ, false);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), c.message);
  }
}

TEST(WavReader, WalksManySmallChunksAcrossTheReadBuffer) {
  // Empty and odd chunks fill more than one read buffer before and after the data; the walk
  // steps over them inside the buffer and over the data by a seek, and still finds the
  // format, the data and an INFO list that straddles a buffer border.
  std::string before;
  while (before.size() < WAV_READ_BUFFER + 1000) before += chunk("pad ", "") + chunk("odd ", "x");
  std::string data;
  for (std::uint16_t i = 0; i < 3000; ++i) data += le16(i);
  std::string after;
  while (after.size() < 2 * WAV_READ_BUFFER - 20) after += chunk("pad ", "");
  const std::string bytes = riff(before + fmt_chunk(1, 1, 48000, 16) + chunk("data", data) + after +
                                 chunk("LIST", "INFO" + chunk("QRG ", "14060")));
  test::TempDir dir;
  OpenedWav w = open_ok(dir.write("chunks.wav", bytes));
  EXPECT_EQ(w.centre_hz, 14060000.0);
  ASSERT_EQ(w.reader.total_frames, 3000u);
  const IqBlock b = read_wav_frames(w.reader, 3000, false);
  ASSERT_EQ(b.size(), 3000u);
  EXPECT_EQ(b[2999].real(), 2999 * 0x1p-15f);
}

TEST(WavReader, AcceptsTheRatesAtBothEndsOfTheRange) {
  test::TempDir dir;
  for (std::uint32_t rate : {8000u, 2000000u}) {
    SCOPED_TRACE(rate);
    const auto path = dir.write("f.wav", riff(fmt_chunk(1, 1, rate, 16) + chunk("data", le16(1))));
    OpenedWav w = open_ok(path);
    EXPECT_EQ(w.sample_rate, rate);
    EXPECT_EQ(w.file_info.sample_rate, rate);
  }
}

TEST(WavReader, FileWithoutQrgUsesTheLoFrequency) {
  test::TempDir dir;
  const auto path = dir.write("plain.wav", pcm16_file({{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
  OpenedWav w = open_ok(path);
  EXPECT_EQ(w.centre_hz, LO_HZ);
  EXPECT_EQ(w.description, "File plain.wav (senza QRG: uso la frequenza LO)");
  EXPECT_EQ(w.file_info.name, "plain.wav");
  EXPECT_TRUE(w.info.empty());
  EXPECT_EQ(w.file_info.duration_s, 4.0 / 48000.0);
  EXPECT_EQ(w.file_info.progress, 0.0);
  EXPECT_FALSE(w.file_info.clock_text);
  EXPECT_FALSE(w.file_info.paused);
  EXPECT_FALSE(w.file_info.looping);
}

TEST(WavReader, FindsInfoAfterOddSizedChunksAndAfterTheData) {
  // An odd unknown chunk before "fmt ", odd data (three and a half frames) with its pad byte,
  // then LIST/INFO at the end.
  const std::string info = chunk("LIST", "INFO" + chunk("QRG ", "7030 kHz") + chunk("IART", "Ada"));
  const std::string bytes =
      riff(chunk("junk", "abc") + fmt_chunk(1, 1, 48000, 16) +
           chunk("data", le16(0x4000) + le16(0x2000) + le16(0x1000) + "\x01") + info);
  test::TempDir dir;
  OpenedWav w = open_ok(dir.write("late.wav", bytes));
  EXPECT_EQ(w.info, (std::vector<InfoEntry>{{"QRG", "7030 kHz"}, {"IART", "Ada"}}));
  EXPECT_EQ(w.file_info.info, w.info);
  EXPECT_EQ(w.centre_hz, 7030000.0);
  EXPECT_EQ(w.description, "File late.wav");
  EXPECT_EQ(w.reader.total_frames, 3u);
  EXPECT_EQ(read_wav_frames(w.reader, 10, false),
            (IqBlock{{0.5f, 0.0f}, {0.25f, 0.0f}, {0.125f, 0.0f}}));
}

TEST(WavReader, ReadsInfoValuesAsTrimmedText) {
  const std::string list_body =
      "INFO" + chunk("IART", "  Ada Lovelace \0\0\0"s) + chunk("QTH ", "Tor\xffino") +
      chunk("CALL", "") + chunk(" ICM", "\tx\xC2\xA0") +
      // The last entry claims more bytes than the chunk holds: its value ends with the chunk.
      "ICMT" + le32(100) + "cut";
  const std::string bytes =
      riff(fmt_chunk(1, 1, 48000, 16) + chunk("LIST", list_body) +
           chunk("LIST", "adtl" + chunk("labl", "zz")) +
           chunk("LIST", "INFO" + chunk("ISFT", "second")) + chunk("data", le16(0)));
  test::TempDir dir;
  OpenedWav w = open_ok(dir.write("i.wav", bytes));
  EXPECT_EQ(w.info, (std::vector<InfoEntry>{{"IART", "Ada Lovelace"},
                                            {"QTH", "Tor\uFFFDino"},
                                            {"CALL", ""},
                                            {"ICM", "x"},
                                            {"ICMT", "cut"},
                                            {"ISFT", "second"}}));
}

TEST(WavReader, DataChunkLargerThanTheFileGivesTheFramesPresent) {
  // Claims 1000 frames; ten and a half are there.
  std::string data;
  for (int i = 0; i < 10; ++i) data += le16(static_cast<std::uint16_t>(i)) + le16(0);
  data += le16(7);
  const std::string bytes = riff(fmt_chunk(1, 2, 48000, 16)) + "data" + le32(4000) + data;
  test::TempDir dir;
  OpenedWav w = open_ok(dir.write("big.wav", bytes));
  EXPECT_EQ(w.reader.total_frames, 10u);
  EXPECT_EQ(read_wav_frames(w.reader, 960, false).size(), 10u);
  EXPECT_TRUE(read_wav_frames(w.reader, 960, false).empty());
}

TEST(WavReader, ChunkSizesBeyondTheFileReadOnlyWhatIsThere) {
  // A LIST at the end that claims 4 GiB: its entries are read from the bytes present.
  const std::string bytes = riff(fmt_chunk(1, 1, 48000, 16) + chunk("data", le16(0x4000))) +
                            "LIST" + le32(0xFFFFFFFF) + "INFO" + chunk("QRG ", "14060") + "IC";
  test::TempDir dir;
  OpenedWav w = open_ok(dir.write("huge.wav", bytes));
  EXPECT_EQ(w.info, (std::vector<InfoEntry>{{"QRG", "14060"}}));
  EXPECT_EQ(w.centre_hz, 14060000.0);
  EXPECT_EQ(read_wav_frames(w.reader, 10, false), (IqBlock{{0.5f, 0.0f}}));
}

TEST(WavReader, EmptyDataOpensAndGivesNoFrames) {
  // A recording whose header sizes were never written.
  const std::string bytes =
      riff(fmt_chunk(1, 2, 96000, 24) + chunk("data", "")) + le24(1) + le24(2) + le24(3) + le24(4);
  test::TempDir dir;
  OpenedWav w = open_ok(dir.write("zero.wav", bytes));
  EXPECT_EQ(w.reader.total_frames, 0u);
  EXPECT_EQ(w.file_info.duration_s, 0.0);
  EXPECT_TRUE(read_wav_frames(w.reader, 960, false).empty());
  seek_wav_frame(w.reader, 0);
  EXPECT_TRUE(read_wav_frames(w.reader, 960, false).empty());
}

TEST(WavReader, ReadsShortThenEmptyAndSeeksAnywhere) {
  std::vector<std::pair<int16_t, int16_t>> frames;
  for (int16_t i = 0; i < 100; ++i) frames.emplace_back(i, static_cast<int16_t>(-i));
  test::TempDir dir;
  OpenedWav w = open_ok(dir.write("s.wav", pcm16_file(frames)));
  auto i_of = [](const IqSample& s) { return static_cast<int>(std::lround(s.real() * 32768)); };

  seek_wav_frame(w.reader, 40);
  EXPECT_EQ(w.reader.position, 40u);
  IqBlock b = read_wav_frames(w.reader, 5, false);
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(i_of(b.front()), 40);
  EXPECT_EQ(i_of(b.back()), 44);
  EXPECT_EQ(w.reader.position, 45u);

  b = read_wav_frames(w.reader, 100, false);
  ASSERT_EQ(b.size(), 55u);
  EXPECT_EQ(i_of(b.back()), 99);
  EXPECT_EQ(w.reader.position, 100u);
  EXPECT_TRUE(read_wav_frames(w.reader, 100, false).empty());

  seek_wav_frame(w.reader, 1000);
  EXPECT_EQ(w.reader.position, 1000u);
  EXPECT_TRUE(read_wav_frames(w.reader, 10, false).empty());

  // A frame index whose byte offset does not fit changes nothing.
  seek_wav_frame(w.reader, std::numeric_limits<std::uint64_t>::max() / 2);
  EXPECT_EQ(w.reader.position, 1000u);

  seek_wav_frame(w.reader, 0);
  b = read_wav_frames(w.reader, 2, false);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[1], IqSample(0x1p-15f, -0x1p-15f));
}

TEST(WavReader, FramesAcrossTheReadBufferArriveWhole) {
  // 24-bit stereo: 262144 is no multiple of 6, so frames straddle every buffer refill.
  constexpr int frames = 150000;
  std::string data;
  data.reserve(std::size_t{frames} * 6);
  for (int i = 0; i < frames; ++i) data += le24(static_cast<std::uint32_t>(i)) + le24(0x800000 | i);
  test::TempDir dir;
  OpenedWav w =
      open_ok(dir.write("long.wav", riff(fmt_chunk(1, 2, 96000, 24) + chunk("data", data))));
  int next = 0;
  for (;;) {
    const IqBlock b = read_wav_frames(w.reader, 960, false);
    if (b.empty()) break;
    for (const IqSample& s : b) {
      ASSERT_EQ(s.real(), static_cast<float>(next) * 0x1p-23f) << next;
      ASSERT_EQ(s.imag(), static_cast<float>(next - 0x800000) * 0x1p-23f) << next;
      ++next;
    }
  }
  EXPECT_EQ(next, frames);
}

TEST(WavReader, FileCutShortWhilePlayingGivesItsFramesUpToTheCutAndSaysSo) {
  std::vector<std::pair<int16_t, int16_t>> frames(1000, {1, 1});
  test::TempDir dir;
  const auto path = dir.write("cut.wav", pcm16_file(frames));
  OpenedWav w = open_ok(path);
  std::filesystem::resize_file(path, 44 + 400 + 2);  // 100 frames and half of one
  EXPECT_EQ(read_wav_frames(w.reader, 50, false).size(), 50u);
  EXPECT_FALSE(w.reader.cut_short);
  EXPECT_EQ(read_wav_frames(w.reader, 500, false).size(), 50u);
  EXPECT_TRUE(w.reader.cut_short);
  EXPECT_TRUE(read_wav_frames(w.reader, 500, false).empty());
  EXPECT_EQ(w.reader.position, 100u);
  EXPECT_EQ(w.reader.total_frames, 1000u);
}

TEST(WavReader, DecodesSingleSamples) {
  struct Case {
    std::size_t bytes;
    bool is_float;
    std::string sample;
    float expected;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {2, false, le16(0x8000), -1.0f},
      {2, true, le16(0x4000), 0.5f},
      {3, false, le24(0x800001), -8388607 * 0x1p-23f},
      {4, false, le32(0x7FFFFFFF), 1.0f},  // rounds to 1 in single precision
      {4, false, le32(0xFFFFFFFF), -0x1p-31f},
      {4, true, float_bytes(-0.125f), -0.125f},
      {4, true, float_bytes(std::numeric_limits<float>::quiet_NaN()), 0.0f},
      {4, true, float_bytes(inf), 0.0f},
      {4, true, float_bytes(-inf), 0.0f},
      {4, true, float_bytes(3.5f), 3.5f},  // finite values beyond full scale stay
      {1, false, "\x7f", 0.0f},
      {8, true, std::string(8, '\x11'), 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + (c.is_float ? " float" : " int"));
    const auto* p = reinterpret_cast<const std::uint8_t*>(c.sample.data());
    EXPECT_EQ(decode_wav_sample(c.bytes, c.is_float, {p, c.sample.size()}), c.expected);
  }
}

TEST(WavReader, NonFiniteFloatSamplesPlayAsSilence) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::string data =
      float_bytes(nan) + float_bytes(0.5f) + float_bytes(-inf) + float_bytes(inf);
  test::TempDir dir;
  OpenedWav w =
      open_ok(dir.write("nan.wav", riff(fmt_chunk(3, 2, 48000, 32) + chunk("data", data))));
  EXPECT_EQ(read_wav_frames(w.reader, 2, false), (IqBlock{{0.0f, 0.5f}, {0.0f, 0.0f}}));
}

}  // namespace
}  // namespace koral
