#include "platform/atomic_file.hpp"

#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "platform/path_text.hpp"

#ifdef _WIN32
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

namespace koral {

namespace {

Failure cannot_write(const std::filesystem::path& path) {
  return Failure{"Impossibile scrivere il file " + path_to_utf8(path)};
}

Failure cannot_read(const std::filesystem::path& path) {
  return Failure{"Impossibile leggere il file " + path_to_utf8(path)};
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// A name beside the target that no other writer picks.
std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  static constexpr char hex[] = "0123456789abcdef";
  std::random_device random;
  std::string suffix = ".";
  for (int i = 0; i < 4; ++i) {
    auto word = random();
    for (int k = 0; k < 4; ++k, word >>= 4) suffix += hex[word & 0xF];
  }
  std::filesystem::path temp = path;
  temp += suffix + ".tmp";
  return temp;
}

#ifdef _WIN32

bool write_new_file(const std::filesystem::path& temp, std::string_view bytes) {
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    ok = WriteFile(file, bytes.data(), chunk, &written, nullptr) && written > 0;
    bytes.remove_prefix(written);
  }
  ok = ok && FlushFileBuffers(file);
  ok = CloseHandle(file) && ok;
  if (!ok) remove_quietly(temp);
  return ok;
}

bool replace_with(const std::filesystem::path& temp, const std::filesystem::path& path) {
  return MoveFileExW(temp.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

#else

bool write_new_file(const std::filesystem::path& temp, std::string_view bytes) {
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) remove_quietly(temp);
  return ok;
}

bool replace_with(const std::filesystem::path& temp, const std::filesystem::path& path) {
  if (std::rename(temp.c_str(), path.c_str()) != 0) return false;
  // Makes the new name itself durable; the data already are, so a failure here is no loss.
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

#endif

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return cannot_read(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) return cannot_read(path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return cannot_read(path);
  return bytes;
}

Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path temp = temporary_beside(path);
  if (!write_new_file(temp, bytes)) return cannot_write(path);
  if (!replace_with(temp, path)) {
    remove_quietly(temp);
    return cannot_write(path);
  }
  return Done{};
}

}  // namespace koral
