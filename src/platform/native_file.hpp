// Thin platform layer: a file opened through the system's own handle, which a program that the
// process starts never inherits (a descriptor with close-on-exec; a handle that is not
// inheritable on Windows). Every failure is the system's error code; on a file that is not open
// every operation fails, none touches anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace koral {

// What a transfer moved, and why it stopped short (empty when it did not).
struct FileTransfer {
  std::size_t bytes = 0;
  std::error_code error{};
};

class NativeFile {
 public:
  NativeFile() = default;
  ~NativeFile();
  NativeFile(NativeFile&& other) noexcept;
  NativeFile& operator=(NativeFile&& other) noexcept;
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;

  // An existing file, for reading.
  static NativeFile open_read(const std::filesystem::path& path, std::error_code& ec);
  // A new file, for reading and writing, made in one step that fails when anything (a file, a
  // folder, a link) already has the name.
  static NativeFile create_new(const std::filesystem::path& path, std::error_code& ec);

  bool is_open() const;

  // Reads until `out` is full, the file ends or the system fails.
  FileTransfer read(std::span<std::uint8_t> out);
  // Writes at the current position until everything is written or the system takes no more;
  // `bytes` of the result reached the file.
  FileTransfer write(std::span<const std::uint8_t> bytes);
  // The same at `offset`, leaving the current position where it is.
  FileTransfer write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  std::error_code seek(std::uint64_t offset);
  // Moves to the end; gives the new position, the file's length.
  std::uint64_t seek_end(std::error_code& ec);
  // Cuts the file (or lengthens it with zeros) to `size` bytes; the position stays.
  std::error_code truncate(std::uint64_t size);
  // Waits until the file's data (and what is needed to read them back) are on the disk.
  std::error_code sync_data();
  // Another handle on the same open file, closed on its own.
  NativeFile duplicate(std::error_code& ec) const;
  // Closes the file; the first error of a write that the system held back shows here.
  std::error_code close();

 private:
#if defined(_WIN32)
  explicit NativeFile(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;  // a HANDLE; null when not open
#else
  explicit NativeFile(int fd) : fd_(fd) {}
  int fd_ = -1;
#endif
};

}  // namespace koral
