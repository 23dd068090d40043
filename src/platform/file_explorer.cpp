#include "platform/file_explorer.hpp"

#include <system_error>

#if defined(_WIN32)
#include <windows.h>

#include <string>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;
#endif

namespace koral {

namespace {

std::filesystem::path absolute_path(const std::filesystem::path& path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute;
}

}  // namespace

#if defined(_WIN32)

namespace {

// One argument as programs split their command line: in quotation marks, with the backslashes
// before a quotation mark (and before the closing one) doubled.
std::wstring quoted(const std::wstring& argument) {
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    text += c;
  }
  text.append(backslashes * 2, L'\\');
  return text + L"\"";
}

std::filesystem::path explorer_program() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return L"C:\\Windows\\explorer.exe";
  return std::filesystem::path(std::wstring(folder, length)) / L"explorer.exe";
}

}  // namespace

bool start_with_one_argument(const std::filesystem::path& program,
                             const std::filesystem::path& argument) {
  // The program is named by its full path, so that no search can start another of that name.
  std::wstring command = quoted(program.wstring()) + L" " + quoted(argument.wstring());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool open_in_explorer(const std::filesystem::path& path) {
  return start_with_one_argument(explorer_program(), absolute_path(path));
}

#else

bool open_in_explorer(const std::filesystem::path& path) {
  const std::string target = absolute_path(path).string();
  char program[] = "xdg-open";
  char* argv[] = {program, const_cast<char*>(target.c_str()), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Nothing else of the program's goes over, also what a library left open without
  // close-on-exec: a file manager that lives on would keep a recording open.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The explorer starts with no signal blocked, whatever this thread blocks.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, program, &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  // Nobody waits for the explorer, but its end must be collected, or it stays as a zombie.
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the end is collected by nobody; the explorer has started all the same.
  }
  return true;
}

#endif

}  // namespace koral
