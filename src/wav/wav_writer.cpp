#include "wav/wav_writer.hpp"

#include <algorithm>
#include <array>
#include <system_error>

#include "platform/path_text.hpp"
#include "platform/saturate.hpp"
#include "platform/system_error.hpp"
#include "platform/utc.hpp"

namespace koral {
namespace {

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

std::uint32_t size_field(std::uint64_t size) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX));
}

std::vector<std::uint8_t> wav_header(std::uint32_t sample_rate, std::string_view list_body) {
  std::vector<std::uint8_t> h;
  h.reserve(52 + list_body.size());
  put_text(h, "RIFF");
  put_u32(h, 0);
  put_text(h, "WAVEfmt ");
  put_u32(h, 16);
  put_u16(h, 1);  // integer PCM
  put_u16(h, 2);
  put_u32(h, sample_rate);
  put_u32(h, static_cast<std::uint32_t>(std::uint64_t{sample_rate} * 6));
  put_u16(h, 6);
  put_u16(h, 24);
  put_text(h, "LIST");
  put_u32(h, size_field(list_body.size()));
  put_text(h, list_body);
  put_text(h, "data");
  put_u32(h, 0);
  return h;
}

std::error_code write_u32_at(NativeFile& file, std::uint64_t offset, std::uint32_t v) {
  const std::array<std::uint8_t, 4> bytes{
      static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
      static_cast<std::uint8_t>((v >> 16) & 0xFF), static_cast<std::uint8_t>(v >> 24)};
  return file.write_at(offset, bytes).error;
}

Status as_status(std::error_code ec) {
  if (!ec) return Done{};
  return Failure{system_error_text(ec)};
}

// Flushes, then writes the RIFF size (file length - 8) and the data size of the frames that
// reached the file, not of those offered: after a failed write the file is first cut back to its
// last whole frame, so that it stays a valid WAV file of everything it holds. Allocates nothing,
// so that running out of memory cannot come between a failure and the sizes. The first failure
// is given back.
std::error_code write_sizes(WavWriter& w) {
  const std::error_code flushed = w.writer.flush();
  const std::uint64_t data_start = w.data_size_offset + 4;
  const std::uint64_t end = w.writer.file_end();
  const std::uint64_t data = end > data_start ? (end - data_start) / 6 * 6 : 0;
  NativeFile& file = w.writer.file();
  std::error_code written;
  if (data_start + data != end) written = file.truncate(data_start + data);
  if (!written) written = write_u32_at(file, 4, size_field(data_start + data - 8));
  if (!written) written = write_u32_at(file, w.data_size_offset, size_field(data));
  return flushed ? flushed : written;
}

// The sizes written, the data and the header sent on to the disk, and the file closed; nothing
// to do for a file closed already.
std::error_code close_wav(WavWriter& w) {
  if (!w.writer.file().is_open()) return {};
  const std::error_code written = write_sizes(w);
  if (!written && w.sync) (void)w.sync->request(w.writer.file());
  const std::error_code closed = w.writer.close();
  return written ? written : closed;
}

// A file made for a recording goes again unless it is kept: it holds nothing of anyone's.
class MadeFile {
 public:
  explicit MadeFile(const std::filesystem::path& path) : path_(path) {}
  ~MadeFile() {
    if (kept_) return;
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  MadeFile(const MadeFile&) = delete;
  MadeFile& operator=(const MadeFile&) = delete;
  void keep() { kept_ = true; }

 private:
  const std::filesystem::path& path_;
  bool kept_ = false;
};

Result<WavWriter> create_at(const std::filesystem::path& path, std::uint32_t sample_rate,
                            const std::vector<InfoEntry>& info, std::uint64_t data_limit,
                            bool* exists) {
  Result<RawFile> created = RawFile::create_new(path, exists);
  if (!created) return Failure{"Impossibile creare il file: " + created.error()};
  // Whatever fails from here on, a throw (memory) included, takes the new file away again.
  MadeFile made(path);
  const std::string list_body = info_list_body(info);
  BufferedFileWriter writer(std::move(created).value().release(), WAV_WRITE_BUFFER);
  // Flushed at once, so that a failure shows here and the file is a valid (empty) WAV file
  // from the start.
  std::error_code written = writer.write(wav_header(sample_rate, list_body));
  if (!written) written = writer.flush();
  if (written) return Failure{system_error_text(written)};
  Result<WavWriter> out = WavWriter{
      .writer = std::move(writer),
      .path = path,
      .data_size_offset = 48 + list_body.size(),
      .sample_rate = sample_rate,
      .data_limit = data_limit,
      .sync = std::make_shared<DataSync>(),
  };
  made.keep();
  return out;
}

bool is_qtr(const InfoEntry& entry) {
  return entry.tag.size() == 3 && (entry.tag[0] | 0x20) == 'q' && (entry.tag[1] | 0x20) == 't' &&
         (entry.tag[2] | 0x20) == 'r';
}

}  // namespace

double wav_recording_seconds(const WavWriter& writer) {
  if (writer.sample_rate == 0) return writer.earlier_seconds;
  return writer.earlier_seconds +
         static_cast<double>(writer.frames) / static_cast<double>(writer.sample_rate);
}

void encode_wav_frame(IqSample sample, std::uint8_t* out) {
  const float parts[2] = {sample.real(), sample.imag()};
  for (float x : parts) {
    // std::clamp keeps NaN, which the saturating conversion turns into 0.
    const auto v = saturate_trunc<std::int32_t>(std::clamp(x, -1.0f, 1.0f) * 8388607.0f);
    const auto u = static_cast<std::uint32_t>(v);
    out[0] = static_cast<std::uint8_t>(u & 0xFF);
    out[1] = static_cast<std::uint8_t>((u >> 8) & 0xFF);
    out[2] = static_cast<std::uint8_t>((u >> 16) & 0xFF);
    out += 3;
  }
}

Result<WavWriter> create_wav(const std::filesystem::path& path, std::uint32_t sample_rate,
                             const std::vector<InfoEntry>& info, std::uint64_t data_limit) {
  return create_at(path, sample_rate, info, data_limit, nullptr);
}

Result<WavWriter> create_wav_at_free_name(const std::filesystem::path& path,
                                          std::uint32_t sample_rate,
                                          const std::vector<InfoEntry>& info,
                                          std::uint64_t data_limit) {
  const std::filesystem::path extension = path.extension();
  std::filesystem::path stem = path;
  stem.replace_extension();
  bool exists = false;
  Result<WavWriter> created = create_at(path, sample_rate, info, data_limit, &exists);
  // Far more names than a recording can take within one second; beyond them something else
  // fills the folder.
  for (int n = 2; !created && exists && n <= 1000; ++n) {
    std::filesystem::path next = stem;
    next += "_" + std::to_string(n);
    next += extension;
    created = create_at(next, sample_rate, info, data_limit, &exists);
  }
  return created;
}

Result<WavWriter> create_wav_continuation(const RecordingSpec& wanted, std::uint64_t unix_seconds,
                                          const WavWriter& previous) {
  Result<WavWriter> next =
      create_wav_at_free_name(wav_continuation_path(wanted.path, unix_seconds), wanted.sample_rate,
                              continuation_info(wanted.info, unix_seconds), previous.data_limit);
  if (next) {
    next->earlier_seconds = wav_recording_seconds(previous);
    next->sync = previous.sync;
  }
  return next;
}

std::vector<InfoEntry> continuation_info(const std::vector<InfoEntry>& info,
                                         std::uint64_t unix_seconds) {
  std::vector<InfoEntry> out = info;
  const auto qtr = std::find_if(out.begin(), out.end(), is_qtr);
  if (qtr == out.end()) return out;
  qtr->value = qtr_text(unix_seconds);
  return out;
}

Status write_wav_frames(std::optional<WavWriter>& recorder, const RecordingSpec& wanted,
                        std::span<const IqSample> block) {
  if (!recorder) return Done{};
  WavWriter& w = *recorder;
  w.scratch.resize(block.size() * 6);
  std::uint8_t* out = w.scratch.data();
  for (const IqSample& s : block) {
    encode_wav_frame(s, out);
    out += 6;
  }
  w.frames += block.size();
  std::error_code written = w.writer.write(w.scratch);
  if (!written && w.frames * 6 > w.data_limit) return continue_wav(recorder, wanted, unix_now());
  const std::uint64_t interval =
      std::uint64_t{std::max<std::uint32_t>(w.sample_rate, 1)} * WAV_SIZES_INTERVAL_S;
  if (!written && w.frames - w.frames_at_sizes >= interval) {
    w.frames_at_sizes = w.frames;
    written = write_sizes(w);
    // Skipped while the last second's is still on its way.
    if (!written && w.sync) (void)w.sync->request(w.writer.file());
  }
  if (written) {
    // What reached the disk is kept as a valid file, and nothing is appended after the gap.
    (void)close_wav(w);
    recorder.reset();
  }
  return as_status(written);
}

Status continue_wav(std::optional<WavWriter>& recorder, const RecordingSpec& wanted,
                    std::uint64_t unix_seconds) {
  if (!recorder) return Done{};
  // Made first: a failure on the way leaves the recording as it was.
  Result<WavWriter> next = create_wav_continuation(wanted, unix_seconds, *recorder);
  WavWriter old = std::move(*recorder);
  if (next) {
    recorder.emplace(std::move(next).value());
  } else {
    recorder.reset();
  }
  const std::error_code finalised = close_wav(old);
  if (finalised && recorder) {
    // The old file's end did not reach the disk: the recording ends there.
    discard_wav(std::move(*recorder));
    recorder.reset();
  }
  if (finalised) return as_status(finalised);
  if (!next) return Failure{next.error()};
  return Done{};
}

void discard_wav(WavWriter&& writer) {
  WavWriter w = std::move(writer);
  (void)w.writer.close();
  std::error_code ec;
  std::filesystem::remove(w.path, ec);
}

Status finalize_wav(WavWriter& writer) { return as_status(close_wav(writer)); }

std::filesystem::path wav_continuation_path(std::string_view first_path,
                                            std::uint64_t unix_seconds) {
  // A text that names no path gives an empty one, which no file can be created at.
  std::filesystem::path path = utf8_to_path(first_path).value_or(std::filesystem::path());
  if (path.empty()) return path;
  path.replace_extension();
  path += "_" + std::to_string(unix_seconds) + ".wav";
  return path;
}

}  // namespace koral
