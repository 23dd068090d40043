/*
 * Claims a file name by creating an empty file and closing it again, leaving the existence check
 * to the system call itself.
 */
#include "platform/new_file.hpp"

#ifdef _WIN32
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace koral {

std::error_code create_new_file(const std::filesystem::path& path) {
#ifdef _WIN32
  // CREATE_NEW makes checking and creating one operation, so no other process can slip in between.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
  }
  CloseHandle(file);
  return {};
#else
  // O_EXCL also refuses a symbolic link of that name, wherever it points.
  int fd = -1;
  do {
    // A signal can interrupt open before it has done anything; that case is retried, not reported.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::error_code(errno, std::generic_category());
  ::close(fd);
  return {};
#endif
}

}  // namespace koral
