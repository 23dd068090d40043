// Thin platform layer: moving a file to a new name without ever replacing what that name holds.
#pragma once

#include <filesystem>
#include <system_error>

namespace koral {

// Renames `from` to `to` in one step, failing when `to` exists (file, folder or link) or when
// the two lie on different file systems. Gives the system's error, none on success.
std::error_code rename_no_replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to);

}  // namespace koral
