// WAV files: the player's side. Opens an I/Q recording (RIFF/WAVE, one or two channels of
// 16-, 24- or 32-bit integer or 32-bit float samples, LIST/INFO metadata) and reads its frames
// as complex samples with full scale +-1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/iq_block.hpp"
#include "platform/result.hpp"
#include "wav/wav_file.hpp"
#include "wav/wav_info.hpp"

namespace koral {

// Sample rates outside this range cannot be processed: below it a 10 ms block holds too few
// samples, above it the spectra and the waterfall grow beyond reason.
inline constexpr std::uint32_t WAV_MIN_RATE = 8000;
inline constexpr std::uint32_t WAV_MAX_RATE = 2000000;

inline constexpr std::size_t WAV_READ_BUFFER = 262144;

struct WavReader {
  std::filesystem::path path;
  BufferedFileReader reader;
  std::uint64_t data_offset = 0;   // file offset of the first sample byte
  std::uint64_t total_frames = 0;  // frames really present in the file
  std::uint64_t position = 0;      // index of the next frame
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::uint16_t bits_per_sample = 0;
  bool is_float = false;
  // The data ended, or could not be read, before `total_frames`: the file was cut short (or
  // damaged) after it was opened.
  bool cut_short = false;

  std::size_t block_size() const { return std::size_t{bits_per_sample} / 8 * channels; }
};

// The played file as the user interface shows it.
struct FileInfo {
  std::string name;
  std::vector<InfoEntry> info;
  std::optional<std::string> clock_text{};
  double progress = 0.0;
  double duration_s = 0.0;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::uint16_t bits = 0;
  bool paused = false;
  bool looping = false;
  bool iq_swap = false;
};

struct OpenedWav {
  WavReader reader;
  std::vector<InfoEntry> info;  // in file order
  double sample_rate = 0.0;
  double centre_hz = 0.0;  // from the QRG entry, else the given LO frequency
  std::string description;
  FileInfo file_info;
};

// The reader stands at the first frame. Every failure gives one message for the user.
Result<OpenedWav> open_wav(const std::filesystem::path& file_path, double lo_hz, bool iq_swap);

// At most n frames from the current position; fewer at the end of the data, none after it.
// Mono gives (x, 0), or (0, x) with swap. Data that end or cannot be read before the end the
// file was opened with give the frames read so far and set `cut_short`; the position stays
// where they ended.
IqBlock read_wav_frames(WavReader& reader, std::uint64_t n, bool swap);

// Moves to frame k, also beyond the end; on failure nothing changes.
void seek_wav_frame(WavReader& reader, std::uint64_t k);

// One sample of 2, 3 or 4 bytes (little-endian) with full scale +-1; other sizes, and floats
// that are not finite, give 0.
float decode_wav_sample(std::size_t bytes_per_sample, bool is_float,
                        std::span<const std::uint8_t> sample);

}  // namespace koral
