// The recorder on a machine short of memory at the moment its disk fills up: whichever
// allocation fails, the recording it leaves can still be stopped, and then every frame that
// reached the disk is in a valid WAV file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/utc.hpp"
#include "support/alloc/allocation_count.hpp"
#include "support/in_child.hpp"
#include "support/temp_dir.hpp"
#include "wav/wav_bytes.hpp"
#include "wav/wav_reader.hpp"
#include "wav/wav_writer.hpp"

namespace koral {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t RATE = 8000;
constexpr std::uint64_t ROOMY = std::uint64_t{1} << 30;

std::uint32_t u32_in(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The frames of the folder's WAV files, in name order (the first file, then its continuations),
// as runs of their numbers ("0-4989"); each file is checked to be a valid WAV file of what its
// header says.
std::string frames_in(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::string runs;
  long first = -1, last = -2;
  const auto close_run = [&] {
    if (first < 0) return;
    runs += (runs.empty() ? "" : " ") + std::to_string(first) + "-" + std::to_string(last);
  };
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string bytes = test::read_file(file);
    Result<OpenedWav> opened = open_wav(file, 0.0, false);
    if (!opened) {
      ADD_FAILURE() << opened.error();
      continue;
    }
    const std::uint64_t frames = opened->reader.total_frames;
    const std::uint64_t data = opened->reader.data_offset;
    EXPECT_EQ(bytes.size(), data + frames * 6);
    EXPECT_EQ(u32_in(bytes, data - 4), frames * 6);
    EXPECT_EQ(u32_in(bytes, 4), bytes.size() - 8);
    for (const IqSample& s : read_wav_frames(opened->reader, frames, false)) {
      const long k = std::lround(s.real() * 0x1p23f);
      if (k != last + 1) {
        close_run();
        first = k;
      }
      last = k;
    }
  }
  close_run();
  return runs;
}

// What the engine does with a recording after a failure: it stops it.
void stop(std::optional<WavWriter>& recorder) {
  if (!recorder) return;
  (void)finalize_wav(*recorder);
  recorder.reset();
}

TEST(WavRecorderShortOfMemory, EveryFrameThatReachedTheDiskStaysInAValidFile) {
  enum class Step { Write, Continue, Stop };
  struct Case {
    const char* name;
    std::uint64_t data_limit;  // of one file
    int block;                 // frames per block
    int blocks_before;
    std::uint64_t file_size_limit;  // from the step on
    Step step;
    int kept;  // frames in the files once the recording is stopped
  };
  // 56 header bytes; blocks of 2000 frames (12000 bytes) go past the 8 KiB buffer, blocks of
  // 1000 wait in it.
  const Case cases[] = {
      {"a write meets the full disk", WAV_DATA_LIMIT, 2000, 2, 30000, Step::Write,
       (30000 - 56) / 6},
      {"a stop meets the full disk", WAV_DATA_LIMIT, 1000, 3, 15000, Step::Stop, (15000 - 56) / 6},
      {"a rotation", 20000, 2000, 1, ROOMY, Step::Write, 4000},
      // A new rate or centre: the recording goes on in a file of its own.
      {"a continuation", WAV_DATA_LIMIT, 1000, 3, ROOMY, Step::Continue, 3000},
      {"a continuation meets the full disk", WAV_DATA_LIMIT, 1000, 3, 15000, Step::Continue,
       (15000 - 56) / 6},
  };
  const test::ExitStatus status = test::run_in_child([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      for (long n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        test::TempDir dir;
        test::limit_file_size(ROOMY);
        const fs::path first = dir / "rec.wav";
        const RecordingSpec wanted{first.string(), {}, RATE};
        Result<WavWriter> created = create_wav(first, RATE, {}, c.data_limit);
        ASSERT_TRUE(created.ok()) << created.error();
        std::optional<WavWriter> recorder = std::move(created).value();
        for (int b = 0; b < c.blocks_before; ++b) {
          ASSERT_TRUE(write_wav_frames(recorder, wanted, test::counting_block(b * c.block, c.block)));
        }
        const IqBlock next = test::counting_block(c.blocks_before * c.block, c.block);
        test::limit_file_size(c.file_size_limit);
        bool reached = false;
        {
          test::FailingAllocation failing(n);
          try {
            if (c.step == Step::Write) {
              (void)write_wav_frames(recorder, wanted, next);
            } else if (c.step == Step::Continue) {
              (void)continue_wav(recorder, {first.string(), {}, RATE * 2}, unix_now());
            } else {
              stop(recorder);
            }
          } catch (const std::bad_alloc&) {
          }
          reached = failing.reached();
        }
        stop(recorder);
        EXPECT_EQ(frames_in(dir.path()), "0-" + std::to_string(c.kept - 1));
        if (!reached || testing::Test::HasFailure()) break;
      }
    }
  });
  if (status.exited_with(test::CHILD_SKIPPED)) GTEST_SKIP() << "the child could not do its work";
  EXPECT_TRUE(status.exited_with(0)) << status.describe();
}

}  // namespace
}  // namespace koral
