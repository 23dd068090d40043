/*
 * Walks the chunks of a RIFF/WAVE file, checks that its sample coding can be played, and turns its
 * frames into complex samples. open_wav gathers format, data position and INFO entries in one
 * pass, judges them after the walk and leaves the reader at the first frame. From then on
 * WavReader carries the state: read_wav_frames and seek_wav_frame move its buffered file position
 * and its frame index together, and both must keep agreeing. Sample decoding goes through one
 * template, which the block reader and decode_wav_sample share. The swap flag is not kept in the
 * reader, so a caller passes it with each read.
 */
#include "wav/wav_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string_view>
#include <system_error>

#include "platform/path_text.hpp"
#include "platform/utf8.hpp"

namespace koral {
namespace {

// Covers the 26 bytes that read_format looks at, with room to spare; the walk skips whatever lies
// beyond.
constexpr std::size_t FMT_READ_LIMIT = 64;
// Bounds the memory that a LIST chunk's size field can ask for. Entries past the first 1 MiB are
// not read.
constexpr std::size_t LIST_READ_LIMIT = 1048576;
constexpr std::uint16_t TAG_PCM = 1;
constexpr std::uint16_t TAG_FLOAT = 3;
constexpr std::uint16_t TAG_EXTENSIBLE = 0xFFFE;

// Little-endian, with no bounds check: the caller makes sure that at + 2 bytes exist.
std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool has_id(std::span<const std::uint8_t> b, std::size_t at, std::string_view id) {
  return std::equal(id.begin(), id.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char c, std::uint8_t x) { return static_cast<std::uint8_t>(c) == x; });
}

// The scale is a power of two, so the negative end gives exactly -1 and 16- and 24-bit values
// convert without rounding. 32-bit integers round to float precision, and the largest becomes 1.0.
template <std::size_t Bytes, bool Float>
inline float decode(const std::uint8_t* p) {
  if constexpr (Bytes == 2) {
    // The cast to 16 bits brings the sign back: bytes 00 80 make 0x8000, which becomes -32768 and
    // then -1.0.
    const auto v = static_cast<std::int16_t>(p[0] | (p[1] << 8));
    return static_cast<float>(v) * 0x1p-15f;
  } else if constexpr (Bytes == 3) {
    const std::int32_t raw = p[0] | (p[1] << 8) | (p[2] << 16);
    // Sign extension from 24 bits: the xor flips the sign bit and the subtraction takes its weight
    // off again. 0xFFFFFF becomes 0x7FFFFF, then -1; 0x000001 becomes 0x800001, then 1.
    const std::int32_t v = (raw ^ 0x800000) - 0x800000;
    return static_cast<float>(v) * 0x1p-23f;
  } else {
    const std::uint32_t u =
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    if constexpr (Float) {
      const float f = std::bit_cast<float>(u);
      // NaN and infinities would poison every spectrum and level downstream.
      return std::isfinite(f) ? f : 0.0f;
    } else {
      return static_cast<float>(static_cast<std::int32_t>(u)) * 0x1p-31f;
    }
  }
}

using FrameDecoder = void (*)(const std::uint8_t* src, std::size_t frames, bool stereo, bool swap,
                              IqSample* out);

// Width and coding are template parameters and the channel test stands outside the loops, so that
// the work per sample stays small. `out` must have room for `frames` samples.
template <std::size_t Bytes, bool Float>
void decode_frames(const std::uint8_t* src, std::size_t frames, bool stereo, bool swap,
                   IqSample* out) {
  if (stereo) {
    for (std::size_t i = 0; i < frames; ++i, src += 2 * Bytes) {
      const float a = decode<Bytes, Float>(src);
      const float b = decode<Bytes, Float>(src + Bytes);
      out[i] = swap ? IqSample(b, a) : IqSample(a, b);
    }
  } else {
    for (std::size_t i = 0; i < frames; ++i, src += Bytes) {
      const float x = decode<Bytes, Float>(src);
      out[i] = swap ? IqSample(0.0f, x) : IqSample(x, 0.0f);
    }
  }
}

// Four bytes is the default case, so a width other than 2, 3 or 4 must be refused beforehand, as
// open_wav does. `is_float` matters for four bytes alone.
FrameDecoder frame_decoder(std::size_t bytes, bool is_float) {
  switch (bytes) {
    case 2:
      return decode_frames<2, false>;
    case 3:
      return decode_frames<3, false>;
    default:
      return is_float ? decode_frames<4, true> : decode_frames<4, false>;
  }
}

struct Format {
  bool present = false;
  std::size_t bytes_read = 0;  // below 16 the fields are unknown
  std::uint16_t tag = 0;
  std::optional<std::uint16_t> sub_format{};  // of an extensible format, when it was read
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t bits = 0;
};

// Under 16 bytes the basic fields are incomplete; they stay 0 and bytes_read lets open_wav report
// the short chunk. In an extensible format the sub-format GUID starts at byte 24, and its first
// two bytes hold the coding tag.
Format read_format(std::span<const std::uint8_t> body, std::uint32_t declared_size) {
  Format f;
  f.present = true;
  f.bytes_read = body.size();
  if (body.size() < 16) return f;
  f.tag = u16_at(body, 0);
  f.channels = u16_at(body, 2);
  f.sample_rate = u32_at(body, 4);
  f.bits = u16_at(body, 14);
  if (f.tag == TAG_EXTENSIBLE && declared_size >= 26 && body.size() >= 26) {
    f.sub_format = u16_at(body, 24);
  }
  return f;
}

// The sample coding a format names: integers or floats, or one message when it is neither
// (a compressed or unknown coding would decode as noise).
Result<bool> is_float_format(const Format& f) {
  const std::string refused = "Formato dei campioni non supportato: tag " + std::to_string(f.tag);
  std::uint16_t coding = f.tag;
  if (f.tag == TAG_EXTENSIBLE) {
    if (!f.sub_format) return Failure{refused + " senza sottoformato"};
    coding = *f.sub_format;
    if (coding != TAG_PCM && coding != TAG_FLOAT) {
      return Failure{refused + ", sottoformato " + std::to_string(coding)};
    }
  } else if (coding != TAG_PCM && coding != TAG_FLOAT) {
    return Failure{refused};
  }
  // Floats of 16 or 24 bits would otherwise pass the width check in open_wav and be decoded as
  // integers.
  if (coding == TAG_FLOAT && f.bits != 32) {
    return Failure{refused + " a " + std::to_string(f.bits) + " bit"};
  }
  return coding == TAG_FLOAT;
}

// Reads at most `limit` bytes of a chunk body, fewer when the file ends.
Result<std::vector<std::uint8_t>> read_body(BufferedFileReader& in, std::uint32_t size,
                                            std::size_t limit) {
  // The limit applies before the allocation, so a size field near 4 GiB in a tiny file costs at
  // most `limit` bytes.
  std::vector<std::uint8_t> body(std::min<std::size_t>(size, limit));
  Result<std::size_t> got = in.read(body);
  if (!got) return Failure{got.error()};
  body.resize(got.value());
  return body;
}

// A view without ownership: the bytes must outlive it.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// The length is checked before any byte is touched, so a span shorter than the sample gives 0. Of
// a longer one just the first sample is decoded.
float decode_wav_sample(std::size_t bytes_per_sample, bool is_float,
                        std::span<const std::uint8_t> sample) {
  if (sample.size() < bytes_per_sample) return 0.0f;
  switch (bytes_per_sample) {
    case 2:
      return decode<2, false>(sample.data());
    case 3:
      return decode<3, false>(sample.data());
    case 4:
      return is_float ? decode<4, true>(sample.data()) : decode<4, false>(sample.data());
    default:
      return 0.0f;
  }
}

Result<OpenedWav> open_wav(const std::filesystem::path& file_path, double lo_hz, bool iq_swap) {
  Result<RawFile> opened = RawFile::open_read(file_path);
  if (!opened) return Failure{"Impossibile aprire il file: " + opened.error()};
  RawFile file = std::move(opened).value();

  std::array<std::uint8_t, 12> head{};
  if (Status read = file.read_exact(head); !read) return Failure{read.error()};
  // The RIFF size in bytes 4 to 7 is not consulted, so a file whose size field is out of date
  // still opens.
  if (!has_id(head, 0, "RIFF") || !has_id(head, 8, "WAVE")) return Failure{"Non è un file WAV"};

  // The walk reads through the player's buffer: a file of many small chunks costs a few large
  // reads, not a few system calls per chunk.
  BufferedFileReader in(std::move(file), WAV_READ_BUFFER, head.size());
  Format format;
  std::optional<std::uint64_t> data_size;
  std::uint64_t data_offset = 0;
  std::vector<InfoEntry> info;
  for (;;) {
    // Running out of chunk headers is the normal end of the walk; whether enough was found is
    // decided after the loop.
    if (!in.fill(8)) break;
    // This span looks into the reader's buffer, so the id and size are taken from it before
    // consume moves on.
    const std::span<const std::uint8_t> chunk = in.available().first(8);
    const bool is_fmt = has_id(chunk, 0, "fmt ");
    const bool is_data = has_id(chunk, 0, "data");
    const bool is_list = has_id(chunk, 0, "LIST");
    const std::uint32_t size = u32_at(chunk, 4);
    in.consume(8);
    const std::uint64_t body_start = in.position();
    if (is_fmt) {
      auto body = read_body(in, size, FMT_READ_LIMIT);
      if (!body) return Failure{body.error()};
      format = read_format(body.value(), size);
    } else if (is_data) {
      // The samples are not read here and the walk goes on, because a LIST chunk may follow the
      // data. A later "data" chunk replaces an earlier one, while INFO entries add up.
      data_size = size;
      data_offset = body_start;
    } else if (is_list) {
      auto body = read_body(in, size, LIST_READ_LIMIT);
      if (!body) return Failure{body.error()};
      read_info_entries(as_text(body.value()), size, info);
    }
    // Chunks start at even offsets, so an odd body has a pad byte: a body at 20 with size 5 leads
    // to 26. The target counts from body_start, whatever part of the body was read. The sum is in
    // 64 bits and cannot wrap. When data claim more than the file holds, the walk ends but
    // data_size is already set, so a truncated recording still opens.
    if (!in.skip_to(body_start + size + (size & 1))) break;
  }

  if (!data_size) return Failure{"Il file WAV non contiene dati"};
  if (format.present && format.bytes_read < 16) {
    return Failure{"Formato non leggibile: il blocco \"fmt \" ha solo " +
                   std::to_string(format.bytes_read) + " byte"};
  }
  // The coding first: a compressed file is refused by its name, not by the bits or channels
  // that its coding gives them.
  const Result<bool> is_float = format.present ? is_float_format(format) : Result<bool>(false);
  if (!is_float) return Failure{is_float.error()};
  // A file without a "fmt " chunk is refused here, since its channel count is still 0.
  if (format.channels != 1 && format.channels != 2) {
    return Failure{"Canali non supportati: " + std::to_string(format.channels)};
  }
  // With the channel check this keeps block_size() between 2 and 8, so the division into frames
  // below has no zero divisor.
  if (format.bits != 16 && format.bits != 24 && format.bits != 32) {
    return Failure{"Bit per campione non supportati: " + std::to_string(format.bits)};
  }
  if (format.sample_rate < WAV_MIN_RATE || format.sample_rate > WAV_MAX_RATE) {
    return Failure{
        "Frequenza di campionamento non supportata: " + std::to_string(format.sample_rate) + " Hz"};
  }

  WavReader reader{
      .path = file_path,
      .reader = std::move(in),
      .data_offset = data_offset,
      .sample_rate = format.sample_rate,
      .channels = format.channels,
      .bits_per_sample = format.bits,
      .is_float = is_float.value(),
  };
  std::error_code ec;
  const std::uintmax_t length = std::filesystem::file_size(file_path, ec);
  if (!ec) {
    // The size field may promise more than is there, so the smaller count wins and a partial last
    // frame is dropped. With 6-byte frames, a field of 600 and 100 bytes present, 100 / 6 gives 16
    // frames.
    const std::uint64_t present = length > data_offset ? length - data_offset : 0;
    reader.total_frames = std::min(*data_size, present) / reader.block_size();
  }
  // The walk left the reader behind the last chunk it saw; this brings it back to match
  // `position`, which is 0.
  if (Status moved = reader.reader.seek(data_offset); !moved) return Failure{moved.error()};

  const std::optional<double> qrg = wav_qrg_hz(info);
  const std::string name = utf8_lossy(path_to_utf8(file_path.filename()));
  // `info` is copied here because the list itself is moved into file_info below.
  OpenedWav out{
      .reader = std::move(reader),
      .info = info,
      .sample_rate = static_cast<double>(format.sample_rate),
      .centre_hz = qrg.value_or(lo_hz),
      .description = qrg ? "File " + name : "File " + name + " (senza QRG: uso la frequenza LO)",
      .file_info = {},
  };
  // `reader` has been moved from, so the frame count comes from out.reader. 480000 frames at 48000
  // Hz give 10 s.
  out.file_info = FileInfo{
      .name = name,
      .info = std::move(info),
      .duration_s = static_cast<double>(out.reader.total_frames) / out.sample_rate,
      .sample_rate = format.sample_rate,
      .channels = format.channels,
      .bits = format.bits,
      .iq_swap = iq_swap,
  };
  return out;
}

IqBlock read_wav_frames(WavReader& reader, std::uint64_t n, bool swap) {
  // A seek may have put the position beyond the end, where the unsigned subtraction would wrap to
  // a huge count.
  const std::uint64_t left =
      reader.position >= reader.total_frames ? 0 : reader.total_frames - reader.position;
  const auto k = static_cast<std::size_t>(std::min(n, left));
  IqBlock block(k);
  const std::size_t frame_bytes = reader.block_size();
  const FrameDecoder decode_run = frame_decoder(reader.bits_per_sample / 8, reader.is_float);
  std::size_t done = 0;
  while (done < k) {
    // Success means at least one whole frame is buffered, so `m` is at least 1 and the loop
    // advances.
    if (!reader.reader.fill(frame_bytes)) {
      reader.cut_short = true;
      block.resize(done);
      break;
    }
    const std::span<const std::uint8_t> bytes = reader.reader.available();
    // Whole frames only: with 20 bytes buffered and 6-byte frames, 3 are decoded, 18 bytes
    // consumed and 2 left for the next fill.
    const std::size_t m = std::min(k - done, bytes.size() / frame_bytes);
    decode_run(bytes.data(), m, reader.channels == 2, swap, block.data() + done);
    reader.reader.consume(m * frame_bytes);
    done += m;
  }
  // Counts the frames delivered rather than `k`, which is larger after a cut.
  reader.position += block.size();
  return block;
}

void seek_wav_frame(WavReader& reader, std::uint64_t k) {
  const std::uint64_t frame_bytes = reader.block_size();
  // Rules out a zero divisor and a byte offset that would wrap past 64 bits. total_frames is not
  // consulted, so a position beyond the end is accepted and reads there give an empty block.
  if (frame_bytes == 0 || k > (UINT64_MAX - reader.data_offset) / frame_bytes) return;
  // The index changes only after the file has moved, so the two stay in step when the seek fails.
  if (reader.reader.seek(reader.data_offset + k * frame_bytes)) reader.position = k;
}

}  // namespace koral
