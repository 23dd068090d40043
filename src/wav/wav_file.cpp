#include "wav/wav_file.hpp"

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace koral {
namespace {

std::string system_text(int err) {
  if (err == 0) return "Errore di ingresso/uscita";
  return std::error_code(err, std::generic_category()).message();
}

// The standard library reports a failed read by an exception carrying the system's code.
std::string failure_text(const std::ios_base::failure& e, int saved_errno) {
  if (e.code().category() == std::iostream_category()) return system_text(saved_errno);
  return e.code().message();
}

Result<std::unique_ptr<std::filebuf>> open_buf(const std::filesystem::path& path,
                                               std::ios_base::openmode mode) {
  auto buf = std::make_unique<std::filebuf>();
  // Unbuffered: the reader and the writer keep their own buffers.
  buf->pubsetbuf(nullptr, 0);
  errno = 0;
  if (buf->open(path, mode | std::ios_base::binary) == nullptr) return Failure{system_text(errno)};
  return buf;
}

}  // namespace

Result<RawFile> RawFile::open_read(const std::filesystem::path& path) {
  auto buf = open_buf(path, std::ios_base::in);
  if (!buf) return Failure{buf.error()};
  return RawFile(std::move(buf).value());
}

Result<RawFile> RawFile::create(const std::filesystem::path& path) {
  auto buf = open_buf(path, std::ios_base::out | std::ios_base::trunc);
  if (!buf) return Failure{buf.error()};
  return RawFile(std::move(buf).value());
}

Result<std::size_t> RawFile::read_upto(std::span<std::uint8_t> out) {
  errno = 0;
  try {
    const std::streamsize got =
        buf_->sgetn(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<std::size_t>(got);
  } catch (const std::ios_base::failure& e) {
    return Failure{failure_text(e, errno)};
  }
}

Status RawFile::read_exact(std::span<std::uint8_t> out) {
  Result<std::size_t> got = read_upto(out);
  if (!got) return Failure{got.error()};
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
    const std::streampos pos =
        buf_->pubseekoff(offset, dir, std::ios_base::in | std::ios_base::out);
    if (pos == std::streampos(std::streamoff(-1))) return Failure{system_text(errno)};
    return static_cast<std::uint64_t>(std::streamoff(pos));
  } catch (const std::ios_base::failure& e) {
    return Failure{failure_text(e, errno)};
  }
}

Status RawFile::seek(std::uint64_t offset) {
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
  if (buf_) buf_->close();
}

BufferedFileReader::BufferedFileReader(RawFile file, std::size_t capacity)
    : file_(std::move(file)), buf_(capacity) {}

bool BufferedFileReader::fill(std::size_t n) {
  if (end_ - begin_ >= n) return true;
  if (n > buf_.size()) return false;
  std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  while (end_ < n) {
    Result<std::size_t> got = file_.read_upto(std::span(buf_).subspan(end_));
    if (!got || got.value() == 0) return false;
    end_ += got.value();
  }
  return true;
}

Status BufferedFileReader::seek(std::uint64_t offset) {
  Status moved = file_.seek(offset);
  if (moved) begin_ = end_ = 0;
  return moved;
}

BufferedFileWriter::BufferedFileWriter(RawFile file, std::size_t capacity)
    : file_(std::move(file)), capacity_(capacity) {
  buf_.reserve(capacity);
}

Status BufferedFileWriter::write(std::span<const std::uint8_t> bytes) {
  if (buf_.size() + bytes.size() > capacity_) {
    if (Status flushed = flush(); !flushed) return flushed;
  }
  if (bytes.size() >= capacity_) return file_.write(bytes);
  buf_.insert(buf_.end(), bytes.begin(), bytes.end());
  return Done{};
}

Status BufferedFileWriter::flush() {
  if (buf_.empty()) return Done{};
  Status written = file_.write(buf_);
  buf_.clear();
  return written;
}

}  // namespace koral
