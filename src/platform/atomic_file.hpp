// Thin platform layer: whole-file reads, and writes that replace a file in one step.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace koral {

// The whole content of a regular file. Anything else (missing, a folder, a device, a pipe)
// fails rather than being read.
Result<std::string> read_whole_file(const std::filesystem::path& path);

// Writes the bytes to a new file in the target's folder, flushes it to the disk and renames it
// over the target. A crash or a full disk part-way leaves the old file as it was, never a
// damaged one; on failure the temporary file is removed.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace koral
