// WAV files: byte access to the files the player reads and the recorder writes.
//
// The file underneath is the system's own, unbuffered, and never inherited by a program that the
// process starts; the reader and the writer keep their own buffers, so that every large transfer
// reaches the system in one call and a seek discards exactly what it must. Failures carry the
// system's error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "platform/native_file.hpp"
#include "platform/result.hpp"

namespace koral {

class RawFile {
 public:
  // Opens a regular file; anything else (missing, a folder, a pipe, a device) is refused
  // before it is opened, so that nothing waits on it.
  static Result<RawFile> open_read(const std::filesystem::path& path);
  // Creates a new file; a name that is already taken fails with the system's "exists" code in
  // `exists`, and is never truncated.
  static Result<RawFile> create_new(const std::filesystem::path& path, bool* exists = nullptr);

  // Reads until `out` is full or the file ends; gives the number of bytes read.
  Result<std::size_t> read_upto(std::span<std::uint8_t> out);
  // Like read_upto, but a file that ends first is a failure too.
  Status read_exact(std::span<std::uint8_t> out);
  Status seek(std::uint64_t offset);
  // Moves to the end and gives the file's length.
  Result<std::uint64_t> seek_end();
  void close() { (void)file_.close(); }
  // The system's file, for a writer that keeps its failures as the system's codes.
  NativeFile release() && { return std::move(file_); }

 private:
  explicit RawFile(NativeFile file) : file_(std::move(file)) {}

  NativeFile file_;
};

class BufferedFileReader {
 public:
  // `file_offset` is where the file stands when it is handed over.
  BufferedFileReader(RawFile file, std::size_t capacity, std::uint64_t file_offset = 0);

  // Makes at least n bytes (n <= capacity) readable in available(); false when the file ends
  // first or cannot be read.
  bool fill(std::size_t n);
  std::span<const std::uint8_t> available() const { return {buf_.data() + begin_, end_ - begin_}; }
  void consume(std::size_t n) { begin_ += n; }
  // Reads until `out` is full or the file ends, the buffered bytes first; gives the count.
  Result<std::size_t> read(std::span<std::uint8_t> out);
  // The file offset of the next byte that available() or read() gives.
  std::uint64_t position() const { return file_offset_ - (end_ - begin_); }
  // On success the buffered bytes are gone; on failure nothing changes.
  Status seek(std::uint64_t offset);
  // Moves to `offset`, within the buffer when it lies there, else like seek.
  Status skip_to(std::uint64_t offset);

 private:
  RawFile file_;
  std::vector<std::uint8_t> buf_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t file_offset_ = 0;  // of the byte after the buffered ones
};

// Appends to a file through a buffer. The first failed write ends the appending: from then on
// every write and flush gives that failure and nothing more reaches the file, so that bytes that
// come after the failure never land in the place of those it lost. Failures are the system's
// codes, so that nothing here allocates on the way to them.
class BufferedFileWriter {
 public:
  // `file_offset` is where the file stands when it is handed over.
  BufferedFileWriter(NativeFile file, std::size_t capacity, std::uint64_t file_offset = 0);

  // Bytes that do not fit beside the buffered ones first flush them; a transfer as large as the
  // buffer goes to the file at once.
  std::error_code write(std::span<const std::uint8_t> bytes);
  std::error_code flush();
  // Where the next byte that reaches the file goes: the end of what the writer put there.
  std::uint64_t file_end() const { return file_end_; }
  // For writes at other places than the end.
  NativeFile& file() { return file_; }
  std::error_code close() { return file_.close(); }

 private:
  std::error_code put(std::span<const std::uint8_t> bytes);

  NativeFile file_;
  std::vector<std::uint8_t> buf_;
  std::size_t capacity_;
  std::uint64_t file_end_ = 0;
  std::error_code failure_;
};

}  // namespace koral
