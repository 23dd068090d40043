/*
 * Turns the system file's error codes into results with text for reading, and adds a buffer on
 * each side. The reader keeps unread bytes between two indexes and tracks the file offset after
 * them, from which its logical position follows. The writer gathers small pieces, passes large
 * ones straight through, and remembers its first failure, which later writes and flushes return.
 */
#include "wav/wav_file.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/system_error.hpp"

namespace koral {

Result<RawFile> RawFile::open_read(const std::filesystem::path& path) {
  // Opening a pipe or a device can wait for ever, and a folder opens but cannot be read: only
  // a regular file is opened at all.
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (ec) return Failure{system_error_text(ec)};
  if (st.type() == std::filesystem::file_type::not_found) {
    return Failure{system_error_text(std::make_error_code(std::errc::no_such_file_or_directory))};
  }
  if (std::filesystem::is_directory(st)) {
    return Failure{system_error_text(std::make_error_code(std::errc::is_a_directory))};
  }
  if (!std::filesystem::is_regular_file(st)) return Failure{"Non è un file ordinario"};
  NativeFile file = NativeFile::open_read(path, ec);
  if (ec) return Failure{system_error_text(ec)};
  return RawFile(std::move(file));
}

Result<RawFile> RawFile::create_new(const std::filesystem::path& path, bool* exists) {
  std::error_code ec;
  NativeFile file = NativeFile::create_new(path, ec);
  // Set on every outcome, so the caller's flag is false after a success or a different error.
  if (exists) *exists = ec == std::errc::file_exists;
  if (ec) return Failure{system_error_text(ec)};
  return RawFile(std::move(file));
}

Result<std::size_t> RawFile::read_upto(std::span<std::uint8_t> out) {
  const FileTransfer got = file_.read(out);
  if (got.error) return Failure{system_error_text(got.error)};
  return got.bytes;
}

Status RawFile::read_exact(std::span<std::uint8_t> out) {
  Result<std::size_t> got = read_upto(out);
  if (!got) return Failure{got.error()};
  // The bytes that were read stay in `out`, and the file has moved past them.
  if (got.value() < out.size()) return Failure{"Il file finisce prima del previsto"};
  return Done{};
}

Status RawFile::seek(std::uint64_t offset) {
  if (const std::error_code ec = file_.seek(offset)) return Failure{system_error_text(ec)};
  return Done{};
}

Result<std::uint64_t> RawFile::seek_end() {
  std::error_code ec;
  const std::uint64_t end = file_.seek_end(ec);
  if (ec) return Failure{system_error_text(ec)};
  return end;
}

BufferedFileReader::BufferedFileReader(RawFile file, std::size_t capacity,
                                       std::uint64_t file_offset)
    : file_(std::move(file)), buf_(capacity), file_offset_(file_offset) {}

bool BufferedFileReader::fill(std::size_t n) {
  if (end_ - begin_ >= n) return true;
  if (n > buf_.size()) return false;
  // Unread bytes slide to the front to make room, and memmove is needed because the two ranges may
  // overlap. The logical position stays the same, since it depends on end_ - begin_ alone.
  std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  while (end_ < n) {
    // Asks for all the free room, not just the missing bytes, so one call can serve several later
    // fills. Bytes gained before a false return remain available.
    Result<std::size_t> got = file_.read_upto(std::span(buf_).subspan(end_));
    if (!got || got.value() == 0) return false;
    end_ += got.value();
    file_offset_ += got.value();
  }
  return true;
}

Result<std::size_t> BufferedFileReader::read(std::span<std::uint8_t> out) {
  const std::size_t buffered = std::min(out.size(), end_ - begin_);
  if (buffered > 0) std::memcpy(out.data(), buf_.data() + begin_, buffered);
  begin_ += buffered;
  if (buffered == out.size()) return buffered;
  // The remainder goes directly into `out`; the buffer is empty by now, so the order of the bytes
  // holds.
  Result<std::size_t> got = file_.read_upto(out.subspan(buffered));
  if (!got) return got;
  file_offset_ += got.value();
  return buffered + got.value();
}

Status BufferedFileReader::seek(std::uint64_t offset) {
  Status moved = file_.seek(offset);
  if (moved) {
    begin_ = end_ = 0;
    file_offset_ = offset;
  }
  return moved;
}

Status BufferedFileReader::skip_to(std::uint64_t offset) {
  const std::uint64_t at = position();
  // The first test keeps the unsigned subtraction from wrapping on a backward move. With
  // file_offset_ 4096, begin_ 100 and end_ 4096 the position is 100; skipping to 600 needs 500 of
  // the 3996 buffered bytes, so only begin_ moves.
  if (offset >= at && offset - at <= end_ - begin_) {
    begin_ += static_cast<std::size_t>(offset - at);
    return Done{};
  }
  return seek(offset);
}

BufferedFileWriter::BufferedFileWriter(NativeFile file, std::size_t capacity,
                                       std::uint64_t file_offset)
    : file_(std::move(file)), capacity_(capacity), file_end_(file_offset) {
  // write() never lets the buffer grow past this capacity, so its inserts need no further
  // allocation.
  buf_.reserve(capacity);
}

std::error_code BufferedFileWriter::put(std::span<const std::uint8_t> bytes) {
  const FileTransfer put = file_.write(bytes);
  // Counted even when the transfer failed partway, so file_end_ covers the bytes that did arrive.
  file_end_ += put.bytes;
  failure_ = put.error;
  return put.error;
}

std::error_code BufferedFileWriter::write(std::span<const std::uint8_t> bytes) {
  if (failure_) return failure_;
  if (buf_.size() + bytes.size() > capacity_) {
    if (const std::error_code flushed = flush()) return flushed;
  }
  // The buffer is always empty here for such a transfer, so it can't overtake earlier bytes. With
  // capacity 8 and 6 bytes buffered, 4 new ones flush the 6 and are then buffered; 8 new ones
  // flush the 6 and go straight out.
  if (bytes.size() >= capacity_) return put(bytes);
  buf_.insert(buf_.end(), bytes.begin(), bytes.end());
  return {};
}

std::error_code BufferedFileWriter::flush() {
  if (failure_) return failure_;
  if (buf_.empty()) return {};
  // put() returns only the error, so the growth of file_end_ tells how many bytes went: if 6 of 10
  // did, the first 6 are erased.
  const std::uint64_t before = file_end_;
  const std::error_code written = put(buf_);
  // After a failure the bytes that did not go stay here, never to be written: the file ends
  // where the failure left it.
  buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(file_end_ - before));
  return written;
}

}  // namespace koral
