/*
 * Moves bytes between memory and a file through the operating system's own handle, with one
 * implementation for Windows and one for POSIX systems behind the same class. A file is opened by
 * one of two factories, and a failed open yields an object that is not open together with an error
 * code. Reads and writes go through one shared loop, which calls a small system-specific step
 * until the span is done, an error occurs or nothing more moves. The object owns its handle:
 * moving it hands the handle over, and the destructor closes whatever is left. The error of a
 * system call is fetched before another call can overwrite it.
 */
#include "platform/native_file.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace koral {

namespace {

std::error_code not_open() { return std::make_error_code(std::errc::bad_file_descriptor); }

// Repeats `step`, which moves up to n bytes at `done` and gives the count (false with `error` set
// when the system fails), until everything is moved or the system moves nothing more.
template <class Step>
FileTransfer transfer(std::size_t total, std::size_t chunk, bool writing, Step step) {
  FileTransfer t;
  // Short moves are normal, so each step gets what has been done and what is left: with total 10
  // and a first step that moves 4, the second is asked for at most 6 bytes at 4. An empty span
  // makes no system call at all.
  while (t.bytes < total) {
    std::size_t moved = 0;
    // On failure the bytes moved by earlier steps stay counted, so a result can carry both a count
    // and an error.
    if (!step(t.bytes, std::min(total - t.bytes, chunk), moved, t.error)) break;
    // For a read this is the end of the file: the error stays empty, and the caller recognises the
    // end by a count smaller than the span.
    if (moved == 0) {
      // A write that takes nothing without saying why: the device is full.
      if (writing) t.error = std::make_error_code(std::errc::no_space_on_device);
      break;
    }
    t.bytes += moved;
  }
  return t;
}

}  // namespace

// The member initialisers have already marked this object as not open, so the assignment's close()
// finds nothing to close.
NativeFile::NativeFile(NativeFile&& other) noexcept { *this = std::move(other); }

// A close error is lost here; a caller who needs to know about it must call close() first.
NativeFile::~NativeFile() { (void)close(); }

#if defined(_WIN32)

namespace {

std::error_code last_error() {
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

// The largest piece one call moves.
constexpr DWORD CHUNK = 1u << 30;

HANDLE open_handle(const std::filesystem::path& path, DWORD access, DWORD share, DWORD how,
                   std::error_code& ec) {
  // No security attributes: the handle is not inherited by a started program.
  HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, how, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null; it is turned into null here
  // because is_open() tests for null only.
  if (h == INVALID_HANDLE_VALUE) {
    ec = last_error();
    return nullptr;
  }
  ec.clear();
  return h;
}

// One ReadFile or WriteFile: `count` is read only once the call has filled it in.
bool system_step(BOOL ok, const DWORD& count, std::size_t& moved, std::error_code& ec) {
  if (!ok) {
    ec = last_error();
    return false;
  }
  moved = count;
  return true;
}

// Moves the file position relative to `from` and optionally gives the new one. A distance of 0
// from FILE_CURRENT just asks where the position is.
bool move_to(HANDLE h, std::int64_t offset, DWORD from, std::uint64_t* result = nullptr) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER now;
  if (!SetFilePointerEx(h, distance, &now, from)) return false;
  if (result) *result = static_cast<std::uint64_t>(now.QuadPart);
  return true;
}

}  // namespace

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept {
  if (this != &other) {
    (void)close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

NativeFile NativeFile::open_read(const std::filesystem::path& path, std::error_code& ec) {
  // Others may read, write, rename or delete the file while it is open here.
  return NativeFile(open_handle(path, GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                OPEN_EXISTING, ec));
}

NativeFile NativeFile::create_new(const std::filesystem::path& path, std::error_code& ec) {
  // Without FILE_SHARE_WRITE, nobody else can open the new file for writing while this handle is
  // open. CREATE_NEW makes the call fail if the name exists.
  return NativeFile(open_handle(path, GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, ec));
}

bool NativeFile::is_open() const { return handle_ != nullptr; }

FileTransfer NativeFile::read(std::span<std::uint8_t> out) {
  if (!is_open()) return {0, not_open()};
  return transfer(out.size(), CHUNK, false,
                  [&](std::size_t done, std::size_t n, auto& moved, auto& ec) {
                    DWORD got = 0;
                    // The cast to DWORD loses nothing, since transfer() never asks for more than
                    // CHUNK, which is 2^30.
                    return system_step(
                        ReadFile(handle_, out.data() + done, static_cast<DWORD>(n), &got, nullptr),
                        got, moved, ec);
                  });
}

FileTransfer NativeFile::write(std::span<const std::uint8_t> bytes) {
  if (!is_open()) return {0, not_open()};
  return transfer(
      bytes.size(), CHUNK, true, [&](std::size_t done, std::size_t n, auto& moved, auto& ec) {
        DWORD put = 0;
        return system_step(
            WriteFile(handle_, bytes.data() + done, static_cast<DWORD>(n), &put, nullptr), put,
            moved, ec);
      });
}

FileTransfer NativeFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (!is_open()) return {0, not_open()};
  // A positioned write moves the position of a synchronous handle too: it is put back.
  std::uint64_t here = 0;
  if (!move_to(handle_, 0, FILE_CURRENT, &here)) return {0, last_error()};
  FileTransfer t;
  // The range is tested before the cast: an offset of 2^63 or more would turn negative as a signed
  // 64-bit distance.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
      !move_to(handle_, static_cast<std::int64_t>(offset), FILE_BEGIN)) {
    t.error = offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                  ? std::make_error_code(std::errc::invalid_argument)
                  : last_error();
  } else {
    t = write(bytes);
  }
  // The position is put back even after a failed write, and an error from doing so is reported
  // only if there is no earlier one to hide.
  if (!move_to(handle_, static_cast<std::int64_t>(here), FILE_BEGIN) && !t.error) {
    t.error = last_error();
  }
  return t;
}

std::error_code NativeFile::seek(std::uint64_t offset) {
  if (!is_open()) return not_open();
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  if (!move_to(handle_, static_cast<std::int64_t>(offset), FILE_BEGIN)) return last_error();
  return {};
}

std::uint64_t NativeFile::seek_end(std::error_code& ec) {
  ec.clear();
  if (!is_open()) {
    ec = not_open();
    return 0;
  }
  std::uint64_t end = 0;
  if (!move_to(handle_, 0, FILE_END, &end)) ec = last_error();
  return end;
}

std::error_code NativeFile::truncate(std::uint64_t size) {
  if (!is_open()) return not_open();
  if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  std::uint64_t here = 0;
  if (!move_to(handle_, 0, FILE_CURRENT, &here)) return last_error();
  std::error_code ec;
  // SetEndOfFile cuts at the current position, so the position has to be moved to `size` first and
  // restored afterwards.
  if (!move_to(handle_, static_cast<std::int64_t>(size), FILE_BEGIN) || !SetEndOfFile(handle_)) {
    ec = last_error();
  }
  if (!move_to(handle_, static_cast<std::int64_t>(here), FILE_BEGIN) && !ec) ec = last_error();
  return ec;
}

std::error_code NativeFile::sync_data() {
  if (!is_open()) return not_open();
  if (!FlushFileBuffers(handle_)) return last_error();
  return {};
}

NativeFile NativeFile::duplicate(std::error_code& ec) const {
  ec.clear();
  if (!is_open()) {
    ec = not_open();
    return {};
  }
  HANDLE copy = nullptr;
  // FALSE keeps the copy from being inherited. Both handles refer to one open file and share its
  // position, so a seek through one moves the other.
  if (!DuplicateHandle(GetCurrentProcess(), handle_, GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    ec = last_error();
    return {};
  }
  return NativeFile(copy);
}

std::error_code NativeFile::close() {
  if (!is_open()) return {};
  // The member is cleared before the call, so even a failed close is not tried again by the
  // destructor.
  HANDLE h = std::exchange(handle_, nullptr);
  if (!CloseHandle(h)) return last_error();
  return {};
}

#else

namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

int open_fd(const std::filesystem::path& path, int flags, std::error_code& ec) {
  int fd = -1;
  do {
    // The mode 0666 matters only with O_CREAT and is narrowed by the process's umask. O_CLOEXEC
    // sets the flag in the same step as the open, leaving no moment in which another thread could
    // start a program that inherits the descriptor.
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    ec = last_error();
  } else {
    ec.clear();
  }
  return fd;
}

// One system call moves at most this much on Linux.
constexpr std::size_t CHUNK = 0x7ffff000;

// One read or write, repeated when a signal interrupts it.
template <class Call>
bool system_step(Call call, std::size_t& moved, std::error_code& ec) {
  // A call that returns -1 with EINTR has moved nothing, so the same range can be asked for again.
  // A result of 0 counts as success here; transfer() decides what it means.
  for (;;) {
    const ssize_t n = call();
    if (n >= 0) {
      moved = static_cast<std::size_t>(n);
      return true;
    }
    if (errno != EINTR) {
      ec = last_error();
      return false;
    }
  }
}

}  // namespace

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

NativeFile NativeFile::open_read(const std::filesystem::path& path, std::error_code& ec) {
  return NativeFile(open_fd(path, O_RDONLY, ec));
}

NativeFile NativeFile::create_new(const std::filesystem::path& path, std::error_code& ec) {
  // O_EXCL also refuses a symbolic link of that name, wherever it points.
  return NativeFile(open_fd(path, O_RDWR | O_CREAT | O_EXCL, ec));
}

bool NativeFile::is_open() const { return fd_ >= 0; }

FileTransfer NativeFile::read(std::span<std::uint8_t> out) {
  if (!is_open()) return {0, not_open()};
  return transfer(
      out.size(), CHUNK, false, [&](std::size_t done, std::size_t n, auto& moved, auto& ec) {
        return system_step([&] { return ::read(fd_, out.data() + done, n); }, moved, ec);
      });
}

FileTransfer NativeFile::write(std::span<const std::uint8_t> bytes) {
  if (!is_open()) return {0, not_open()};
  return transfer(
      bytes.size(), CHUNK, true, [&](std::size_t done, std::size_t n, auto& moved, auto& ec) {
        return system_step([&] { return ::write(fd_, bytes.data() + done, n); }, moved, ec);
      });
}

FileTransfer NativeFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (!is_open()) return {0, not_open()};
  // Offsets closer than CHUNK to the largest off_t are refused before anything is written, even
  // for a short span.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max() - CHUNK)) {
    return {0, std::make_error_code(std::errc::invalid_argument)};
  }
  return transfer(
      bytes.size(), CHUNK, true, [&](std::size_t done, std::size_t n, auto& moved, auto& ec) {
        return system_step(
            [&] {
              // pwrite takes its position as an argument and leaves the descriptor's own alone, so
              // nothing needs restoring. With offset 100 and 40 bytes done, the next step writes
              // at 140.
              return ::pwrite(fd_, bytes.data() + done, n, static_cast<off_t>(offset + done));
            },
            moved, ec);
      });
}

std::error_code NativeFile::seek(std::uint64_t offset) {
  if (!is_open()) return not_open();
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return last_error();
  return {};
}

std::uint64_t NativeFile::seek_end(std::error_code& ec) {
  ec.clear();
  if (!is_open()) {
    ec = not_open();
    return 0;
  }
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) {
    ec = last_error();
    return 0;
  }
  return static_cast<std::uint64_t>(end);
}

std::error_code NativeFile::truncate(std::uint64_t size) {
  if (!is_open()) return not_open();
  if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  int r = 0;
  do {
    // ftruncate takes the size directly and does not touch the position, which may therefore end
    // up beyond the new end.
    r = ::ftruncate(fd_, static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  if (r != 0) return last_error();
  return {};
}

std::error_code NativeFile::sync_data() {
  if (!is_open()) return not_open();
  int r = 0;
  do {
    r = ::fdatasync(fd_);
  } while (r != 0 && errno == EINTR);
  if (r != 0) return last_error();
  return {};
}

NativeFile NativeFile::duplicate(std::error_code& ec) const {
  ec.clear();
  if (!is_open()) {
    ec = not_open();
    return {};
  }
  // F_DUPFD_CLOEXEC is used because a plain dup() would give a copy without close-on-exec. The
  // copy shares the file position with the original.
  const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    ec = last_error();
    return {};
  }
  return NativeFile(copy);
}

// Closing a file that is not open succeeds, so a second call is harmless. The member becomes -1
// whatever the system answers, and an interrupted close counts as done.
std::error_code NativeFile::close() {
  if (!is_open()) return {};
  // Never retried: on Linux the descriptor is gone whatever close() says.
  if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) return last_error();
  return {};
}

#endif

}  // namespace koral
