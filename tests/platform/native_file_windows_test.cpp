#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/native_file.hpp"
#include "support/temp_dir.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;

// The files that a program started with the inheritable handles of this process finds open:
// the worst a library that starts programs could do.
std::string files_a_started_program_inherits(const test::TempDir& folder) {
  const std::filesystem::path program = folder / "lister.exe";
  std::filesystem::copy_file(KORAL_HANDLE_LISTER, program);
  std::wstring command = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "the lister did not start: " << GetLastError();
    return {};
  }
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return test::read_file(folder / "handles");
}

TEST(NativeFile, AProgramStartedWithInheritanceGetsNoneOfItsFiles) {
  test::TempDir dir;
  std::error_code ec;
  NativeFile made = NativeFile::create_new(dir / "registrazione.wav", ec);
  ASSERT_TRUE(made.is_open()) << ec.message();
  NativeFile read = NativeFile::open_read(dir / "registrazione.wav", ec);
  ASSERT_TRUE(read.is_open()) << ec.message();
  NativeFile again = made.duplicate(ec);
  ASSERT_TRUE(again.is_open()) << ec.message();
  // What an inheritable handle looks like to the lister, so that its silence means something.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  const std::filesystem::path shown = dir / "ereditato.txt";
  HANDLE inherited = CreateFileW(shown.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(inherited, INVALID_HANDLE_VALUE);

  const std::string files = files_a_started_program_inherits(dir);
  CloseHandle(inherited);
  EXPECT_NE(files.find("ereditato.txt"), std::string::npos) << files;
  EXPECT_EQ(files.find("registrazione.wav"), std::string::npos) << files;
}

}  // namespace
}  // namespace koral
