#include "wav/wav_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/in_child.hpp"
#include "support/temp_dir.hpp"
#include "wav/wav_reader.hpp"
#include "wav/wav_writer.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

#ifndef _WIN32
// The targets of the descriptors that a program started by this process finds open, as
// `ls -l` shows them.
std::string descriptors_of_a_started_program() {
  const test::ProgramOutput listed = test::run_program({"ls", "-l", "/proc/self/fd/"}, {}, 20s);
  EXPECT_TRUE(listed.status.exited_with(0)) << listed.status.describe();
  return listed.out;
}
#endif

TEST(WavFiles, AProgramStartedMeanwhileInheritsNeitherThePlayedNorTheRecordedFile) {
#ifdef _WIN32
  GTEST_SKIP() << "a started program's open files are read in Linux's /proc";
#else
  test::TempDir dir;
  const auto played = dir / "played.wav";
  Result<WavWriter> made = create_wav(played, 8000, {});
  ASSERT_TRUE(made.ok()) << made.error();
  ASSERT_TRUE(finalize_wav(std::move(made).value()).ok());
  Result<OpenedWav> playing = open_wav(played, 0.0, false);
  ASSERT_TRUE(playing.ok()) << playing.error();
  const auto recorded = dir / "recorded.wav";
  Result<WavWriter> recording = create_wav(recorded, 8000, {});
  ASSERT_TRUE(recording.ok()) << recording.error();

  const std::string fds = descriptors_of_a_started_program();
  EXPECT_THAT(fds, HasSubstr("/proc/"));  // its own look at its descriptors
  EXPECT_THAT(fds, Not(HasSubstr(played.string()))) << fds;
  EXPECT_THAT(fds, Not(HasSubstr(recorded.string()))) << fds;
  ASSERT_TRUE(finalize_wav(std::move(recording).value()).ok());
#endif
}

// Bytes numbered from `first` (modulo 251), so that any byte out of its place shows.
std::vector<std::uint8_t> numbered_bytes(std::size_t first, std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((first + i) % 251);
  return bytes;
}

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(WavFiles, AfterAWriteThatFailedNothingMoreReachesTheFile) {
  test::TempDir dir;
  const auto path = dir / "full.bin";
  const test::ExitStatus status = test::run_in_child([&] {
    test::limit_file_size(20000);
    Result<RawFile> made = RawFile::create_new(path);
    ASSERT_TRUE(made.ok()) << made.error();
    BufferedFileWriter writer(std::move(made).value().release(), 8192);
    // Pieces that do not fill the buffer: the limit falls inside a flush of two of them.
    std::size_t offered = 0;
    std::error_code failed;
    while (!failed && offered < 40000) {
      failed = writer.write(numbered_bytes(offered, 3000));
      offered += 3000;
    }
    EXPECT_EQ(failed, std::errc::file_too_large);
    EXPECT_EQ(writer.file_end(), 20000u);
    // With room again, what is offered now would land after the bytes the failure lost.
    test::limit_file_size(std::uint64_t{1} << 30);
    EXPECT_EQ(writer.write(numbered_bytes(offered, 3000)), std::errc::file_too_large);
    EXPECT_EQ(writer.flush(), std::errc::file_too_large);
  });
  if (status.exited_with(test::CHILD_SKIPPED)) GTEST_SKIP() << "the child could not do its work";
  ASSERT_TRUE(status.exited_with(0)) << status.describe();
  EXPECT_TRUE(test::read_file(path) == as_text(numbered_bytes(0, 20000)))
      << test::read_file(path).size() << " bytes";
}

}  // namespace
}  // namespace koral
