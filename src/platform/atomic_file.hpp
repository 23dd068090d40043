// Thin platform layer: whole-file reads, and writes that replace a file in one step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace koral {

// The whole content of a regular file of at most `max_bytes` bytes. Anything else (missing, a
// folder, a device, a pipe, a larger file) fails rather than being read.
Result<std::string> read_whole_file(
    const std::filesystem::path& path,
    std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max());

// The most one of the program's own data files (settings.json, callsigns.json) holds: a larger
// one is damage, and reading it whole would take the memory and the time of a frame.
inline constexpr std::uint64_t DATA_FILE_MAX_BYTES = std::uint64_t{4} << 20;

// What a data file's path held when it was read for loading.
enum class DataFileFound : std::uint8_t {
  Missing,     // nothing (a link to nothing included)
  Read,        // a regular file, read whole
  Unreadable,  // a regular file (or what may be one) that could not be read, or too large
  NotAFile,    // a folder, a pipe, a device, a loop of links: nothing of the user's to read
};

struct DataFileContent {
  DataFileFound found = DataFileFound::Missing;
  std::string bytes{};  // when Read
};

// Reads a data file at `path` (links followed) for loading, never more than
// DATA_FILE_MAX_BYTES of it and never a pipe or a device.
DataFileContent read_data_file(const std::filesystem::path& path);

// Writes the bytes to a new file in the target's folder, flushes it to the disk and renames it
// over the target. A crash or a full disk part-way leaves the old file as it was, never a
// damaged one; on failure the temporary file is removed. A symbolic link is followed, so that
// its target is written and the link stays; the target keeps its permission bits. Temporary
// files of the same target that an earlier crash left behind are removed first.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// The file a path names once symbolic links are followed; the path itself when it is no link.
// Nothing when the links go round in a circle or cannot be read.
std::optional<std::filesystem::path> follow_links(const std::filesystem::path& path);

// Moves the regular file at `path` (links followed) aside to its own name with ".bak" added,
// replacing an older one; done when there is no regular file there. A failure gives the
// system's reason alone, in the user's words.
Status set_aside(const std::filesystem::path& path);

}  // namespace koral
