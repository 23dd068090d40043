#include "wav/wav_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "wav/wav_reader.hpp"
#include "wav/wav_writer.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// The targets of the descriptors that a program started by this process finds open, as
// `ls -l` shows them.
std::string descriptors_of_a_started_program() {
  const test::ProgramOutput listed = test::run_program({"ls", "-l", "/proc/self/fd/"}, {}, 20s);
  EXPECT_TRUE(listed.status.exited_with(0)) << listed.status.describe();
  return listed.out;
}

TEST(WavFiles, AProgramStartedMeanwhileInheritsNeitherThePlayedNorTheRecordedFile) {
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
}

}  // namespace
}  // namespace koral
