#include "platform/file_rename.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

namespace koral {

#ifdef _WIN32

std::error_code rename_no_replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing target, and without
  // MOVEFILE_COPY_ALLOWED it fails across drives instead of copying.
  if (MoveFileExW(from.c_str(), to.c_str(), 0)) return {};
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

#else

std::error_code rename_no_replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int error = errno;
  if (error != EINVAL && error != ENOSYS) return std::error_code(error, std::generic_category());
  // A file system without the no-replace flag: a hard link fails on an existing name just as
  // surely, and the old name is removed once the new one holds the file.
  if (link(from.c_str(), to.c_str()) != 0) return std::error_code(errno, std::generic_category());
  if (unlink(from.c_str()) != 0) {
    const int unlink_error = errno;
    unlink(to.c_str());
    return std::error_code(unlink_error, std::generic_category());
  }
  return {};
}

#endif

}  // namespace koral
