// Thin platform layer: creating a file that must not exist yet, so that nothing the program
// writes ever replaces a file that is already there.
#pragma once

#include <filesystem>
#include <system_error>

namespace koral {

// Creates an empty file at `path` in one step that fails when anything (a file, a folder, a
// link) already has that name. Gives the system's error, empty on success.
std::error_code create_new_file(const std::filesystem::path& path);

}  // namespace koral
