/*
 * Moves bytes between files and memory, with buffering on top of an unbuffered std::filebuf.
 * RawFile turns both ways the stream can fail, a return value or an exception, into results with a
 * text. The reader keeps the file's own offset, which lies after the buffered bytes, and derives
 * its position from it, so every transfer must update both. The writer gathers small writes; flush
 * has to come before close, which writes nothing itself.
 */
#include "wav/wav_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "platform/new_file.hpp"
#include "platform/system_error.hpp"

namespace koral {
namespace {

std::string system_text(int err) { return system_error_text(err); }

// The standard library reports a failed read by an exception carrying the system's code.
std::string failure_text(const std::ios_base::failure& e, int saved_errno) {
  // A code of the stream category says only that the stream failed, so the cause is taken from
  // errno; other codes carry the cause themselves.
  if (e.code().category() == std::iostream_category()) return system_text(saved_errno);
  return system_error_text(e.code());
}

Result<std::unique_ptr<std::filebuf>> open_buf(const std::filesystem::path& path,
                                               std::ios_base::openmode mode) {
  auto buf = std::make_unique<std::filebuf>();
  // Unbuffered: the reader and the writer keep their own buffers.
  buf->pubsetbuf(nullptr, 0);
  // Cleared first, so that a value left by an earlier call is not reported as this one's cause.
  errno = 0;
  if (buf->open(path, mode | std::ios_base::binary) == nullptr) return Failure{system_text(errno)};
  return buf;
}

}  // namespace

Result<RawFile> RawFile::open_read(const std::filesystem::path& path) {
  // Opening a pipe or a device can wait for ever, and a folder opens but cannot be read: only
  // a regular file is opened at all.
  std::error_code ec;
  // Links are followed here, so a link to a regular file is accepted.
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (ec) return Failure{system_error_text(ec)};
  if (st.type() == std::filesystem::file_type::not_found) {
    return Failure{system_error_text(std::make_error_code(std::errc::no_such_file_or_directory))};
  }
  if (std::filesystem::is_directory(st)) {
    return Failure{system_error_text(std::make_error_code(std::errc::is_a_directory))};
  }
  if (!std::filesystem::is_regular_file(st)) return Failure{"Non è un file ordinario"};
  auto buf = open_buf(path, std::ios_base::in);
  if (!buf) return Failure{buf.error()};
  return RawFile(std::move(buf).value());
}

Result<RawFile> RawFile::create_new(const std::filesystem::path& path, bool* exists) {
  const std::error_code made = create_new_file(path);
  // Written on success too, so the caller can tell a taken name from every other outcome.
  if (exists) *exists = made == std::errc::file_exists;
  if (made) return Failure{system_error_text(made)};
  // The file is ours and empty: opened without truncating, so that nothing else can be lost.
  auto buf = open_buf(path, std::ios_base::in | std::ios_base::out);
  if (!buf) return Failure{buf.error()};
  return RawFile(std::move(buf).value());
}

Result<std::size_t> RawFile::read_upto(std::span<std::uint8_t> out) {
  errno = 0;
  try {
    const std::streamsize got =
        buf_->sgetn(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A short count is no failure here: it is how callers notice the end of the file.
    return static_cast<std::size_t>(got);
  } catch (const std::ios_base::failure& e) {
    return Failure{failure_text(e, errno)};
  }
}

Status RawFile::read_exact(std::span<std::uint8_t> out) {
  Result<std::size_t> got = read_upto(out);
  if (!got) return Failure{got.error()};
  // The bytes that were there are already in `out`, and the file has moved past them.
  if (got.value() < out.size()) return Failure{"Il file finisce prima del previsto"};
  return Done{};
}

Status RawFile::write(std::span<const std::uint8_t> bytes) {
  errno = 0;
  try {
    const std::streamsize put = buf_->sputn(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<std::streamsize>(bytes.size()));
    if (put == static_cast<std::streamsize>(bytes.size())) return Done{};
    return Failure{system_text(errno)};
  } catch (const std::ios_base::failure& e) {
    return Failure{failure_text(e, errno)};
  }
}

Result<std::uint64_t> RawFile::seek_to(std::streamoff offset, std::ios_base::seekdir dir) {
  errno = 0;
  try {
    // A file buffer has one joint position for reading and writing, so this moves or reports both
    // at once.
    const std::streampos pos =
        buf_->pubseekoff(offset, dir, std::ios_base::in | std::ios_base::out);
    if (pos == std::streampos(std::streamoff(-1))) return Failure{system_text(errno)};
    return static_cast<std::uint64_t>(std::streamoff(pos));
  } catch (const std::ios_base::failure& e) {
    return Failure{failure_text(e, errno)};
  }
}

Status RawFile::seek(std::uint64_t offset) {
  // A larger offset would turn negative in the cast below.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max())) {
    return Failure{system_text(EINVAL)};
  }
  Result<std::uint64_t> pos = seek_to(static_cast<std::streamoff>(offset), std::ios_base::beg);
  if (!pos) return Failure{pos.error()};
  return Done{};
}

Result<std::uint64_t> RawFile::tell() { return seek_to(0, std::ios_base::cur); }

Result<std::uint64_t> RawFile::seek_end() { return seek_to(0, std::ios_base::end); }

void RawFile::close() {
  // A RawFile that has been moved from holds no buffer, and closing it does nothing.
  if (buf_) buf_->close();
}

BufferedFileReader::BufferedFileReader(RawFile file, std::size_t capacity,
                                       std::uint64_t file_offset)
    : file_(std::move(file)), buf_(capacity), file_offset_(file_offset) {}

bool BufferedFileReader::fill(std::size_t n) {
  if (end_ - begin_ >= n) return true;
  // Refused before anything moves: the buffer never grows, so the loop below could not reach n.
  if (n > buf_.size()) return false;
  // The unread bytes slide to the front to free the tail; memmove, because the two ranges may
  // overlap. With 4 unread bytes at the end of a 64-byte buffer, the next read can ask for 60.
  std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  while (end_ < n) {
    Result<std::size_t> got = file_.read_upto(std::span(buf_).subspan(end_));
    if (!got || got.value() == 0) return false;
    // Counted after each read, so the position stays right even when a later read fails and the
    // bytes so far remain buffered.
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
  // The buffer is empty by now, so the file stands exactly at the next wanted byte and the rest
  // can go straight into `out`.
  Result<std::size_t> got = file_.read_upto(out.subspan(buffered));
  if (!got) return got;
  file_offset_ += got.value();
  return buffered + got.value();
}

Status BufferedFileReader::seek(std::uint64_t offset) {
  Status moved = file_.seek(offset);
  if (moved) {
    // The old bytes no longer adjoin the file's position and would be given out as if they came
    // from the new one.
    begin_ = end_ = 0;
    file_offset_ = offset;
  }
  return moved;
}

Status BufferedFileReader::skip_to(std::uint64_t offset) {
  const std::uint64_t at = position();
  // Only unread bytes count. At position 100 with 50 bytes buffered, offsets 100 to 150 need no
  // system call, while 99 or 151 seeks.
  if (offset >= at && offset - at <= end_ - begin_) {
    begin_ += static_cast<std::size_t>(offset - at);
    return Done{};
  }
  return seek(offset);
}

BufferedFileWriter::BufferedFileWriter(RawFile file, std::size_t capacity)
    : file_(std::move(file)), capacity_(capacity) {
  buf_.reserve(capacity);
}

Status BufferedFileWriter::write(std::span<const std::uint8_t> bytes) {
  if (buf_.size() + bytes.size() > capacity_) {
    if (Status flushed = flush(); !flushed) return flushed;
  }
  // Nothing is buffered at this point, since any earlier bytes were flushed above; writing
  // directly therefore keeps the order.
  if (bytes.size() >= capacity_) return file_.write(bytes);
  buf_.insert(buf_.end(), bytes.begin(), bytes.end());
  return Done{};
}

Status BufferedFileWriter::flush() {
  if (buf_.empty()) return Done{};
  Status written = file_.write(buf_);
  // Dropped after a failure as well: part of them may already be in the file, and another flush
  // would write that part twice.
  buf_.clear();
  return written;
}

}  // namespace koral
