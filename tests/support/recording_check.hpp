// What a finished I/Q recording of the program holds, read back from the file: the header's two
// sizes against the file's length, the sample format and the INFO entries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "wav/wav_reader.hpp"

namespace koral::test {

struct RecordingCheck {
  std::uint64_t file_size = 0;
  std::uint32_t riff_size = 0;  // at offset 4
  std::uint32_t data_size = 0;  // the "data" chunk's size field
  std::uint64_t data_offset = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::uint16_t bits = 0;
  std::vector<InfoEntry> info;
};

inline std::uint32_t le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// Nothing when the file is not a WAV file the player opens.
inline std::optional<RecordingCheck> check_recording(const std::filesystem::path& path) {
  const std::string bytes = read_file(path);
  Result<OpenedWav> opened = open_wav(path, 0.0, false);
  if (!opened || bytes.size() < 44) return std::nullopt;
  RecordingCheck c;
  c.file_size = bytes.size();
  c.riff_size = le32(bytes, 4);
  c.data_offset = opened->reader.data_offset;
  if (c.data_offset < 8 || c.data_offset > bytes.size()) return std::nullopt;
  c.data_size = le32(bytes, c.data_offset - 4);
  c.sample_rate = opened->reader.sample_rate;
  c.channels = opened->reader.channels;
  c.bits = opened->reader.bits_per_sample;
  c.info = opened->info;
  return c;
}

// The INFO entries of a recording of the demonstration band named `name`
// ("yyyymmdd_HHMMSSZ_7030kHz.wav"), made with the operator's call `call` and nothing else set:
// the QTR entry holds the start time of the name.
inline std::vector<InfoEntry> demo_band_info(const std::string& name, const std::string& call) {
  const std::string qtr = name.substr(0, 4) + "-" + name.substr(4, 2) + "-" + name.substr(6, 2) +
                          " " + name.substr(9, 2) + ":" + name.substr(11, 2) + ":" +
                          name.substr(13, 2);
  return {{"IART", ""},    {"CALL", call},         {"QTH", ""},       {"QTR", qtr},
          {"CHAN", "I/Q"}, {"ISFT", "KORALDEMIN"}, {"QRG", "7030000"}};
}

}  // namespace koral::test
