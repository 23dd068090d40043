// WAV files: the recorder's side. Writes the I/Q stream as 24-bit stereo WAV (I left, Q right)
// with LIST/INFO metadata, and continues in a new file when the data of one grow too large.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/iq_block.hpp"
#include "platform/result.hpp"
#include "wav/data_sync.hpp"
#include "wav/wav_file.hpp"
#include "wav/wav_info.hpp"

namespace koral {

// Sample data beyond this many bytes continue in a new file, well below the 4 GiB that the
// 32-bit RIFF sizes can describe.
inline constexpr std::uint64_t WAV_DATA_LIMIT = 2000000000;

// The header sizes are rewritten after this many seconds of samples, and the file's data are then
// put on the disk by the recorder's own thread, so that a recording cut short by a crash or a
// power loss still opens with all but its last second.
inline constexpr std::uint32_t WAV_SIZES_INTERVAL_S = 1;

inline constexpr std::size_t WAV_WRITE_BUFFER = 8192;

struct WavWriter {
  BufferedFileWriter writer;
  std::filesystem::path path;
  std::uint64_t data_size_offset = 0;  // of the "data" chunk's size field
  std::uint64_t frames = 0;            // handed to this file
  std::uint32_t sample_rate = 0;
  std::uint64_t data_limit = WAV_DATA_LIMIT;
  std::uint64_t frames_at_sizes = 0;    // when the header sizes were last written
  std::vector<std::uint8_t> scratch{};  // one block's bytes, kept to spare an allocation a block
  double earlier_seconds = 0.0;         // of the recording's files before this one
  std::shared_ptr<DataSync> sync{};     // the recording's own, shared by its continuations
};

// Seconds of the whole recording: its earlier files and this one's frames.
double wav_recording_seconds(const WavWriter& writer);

// What a recording was started with; every continuation file is made from it.
struct RecordingSpec {
  std::string path;  // the first file's, as text
  std::vector<InfoEntry> info;
  std::uint32_t sample_rate = 0;
};

// Creates the file and writes the whole header with both sizes 0. A file of that name is never
// replaced: its existence is a failure like any other.
Result<WavWriter> create_wav(const std::filesystem::path& path, std::uint32_t sample_rate,
                             const std::vector<InfoEntry>& info,
                             std::uint64_t data_limit = WAV_DATA_LIMIT);

// The same at the first name not yet taken among `path` and the names with "_2", "_3", ...
// before its ".wav".
Result<WavWriter> create_wav_at_free_name(const std::filesystem::path& path,
                                          std::uint32_t sample_rate,
                                          const std::vector<InfoEntry>& info,
                                          std::uint64_t data_limit = WAV_DATA_LIMIT);

// The next file of a recording, begun at `unix_seconds`: named by wav_continuation_path, at a
// free name, with the recording's INFO list whose QTR entry says when this file begins. Its
// seconds follow on from `previous`.
Result<WavWriter> create_wav_continuation(const RecordingSpec& wanted, std::uint64_t unix_seconds,
                                          const WavWriter& previous);

// Appends one block. When the data pass the writer's limit the file is finalised and the
// recording goes on in a continuation file. A write that fails ends the recording: the file is
// finalised with the frames that reached it, `recorder` is left empty and the failure is given
// back; so it is when the continuation cannot be created. Does nothing without a recorder.
Status write_wav_frames(std::optional<WavWriter>& recorder, const RecordingSpec& wanted,
                        std::span<const IqSample> block);

// Goes on in a continuation file made from `wanted` (its first path, rate and INFO list, the
// QTR entry naming `unix_seconds`) and finalises the file so far. When the next file cannot be
// made, or the old file's end did not reach the disk, the recording ends there: `recorder` is
// left empty and the failure is given back. After a throw (memory) `recorder` holds either file,
// open, or nothing.
Status continue_wav(std::optional<WavWriter>& recorder, const RecordingSpec& wanted,
                    std::uint64_t unix_seconds);

// Writes both sizes into the header and closes the file, also after a failure, which is given
// back (the first one). The sizes are those of the whole frames that reached the file. The
// writer is done with afterwards; finalising it again does nothing. Its writes come before
// anything that allocates, so a throw (memory) leaves the file finalised.
Status finalize_wav(WavWriter& writer);
inline Status finalize_wav(WavWriter&& writer) { return finalize_wav(writer); }

// Closes and removes a file that the recording made but never wrote to.
void discard_wav(WavWriter&& writer);

// The INFO list of a continuation file begun at `unix_seconds`: the first QTR entry names that
// time ("YYYY-MM-DD HH:MM:SS", UTC), so that the file's playback clock is its own.
std::vector<InfoEntry> continuation_info(const std::vector<InfoEntry>& info,
                                         std::uint64_t unix_seconds);

// The name of a continuation file: the first path without its last extension, "_", the Unix
// time in seconds, ".wav".
std::filesystem::path wav_continuation_path(std::string_view first_path,
                                            std::uint64_t unix_seconds);

// The 6 bytes of one frame: each of I and Q as trunc(clamp(x, -1, 1) * 8388607), NaN as 0.
void encode_wav_frame(IqSample sample, std::uint8_t* out);

}  // namespace koral
