/*
 * Looks for the manual in a fixed list of places relative to the program file, and returns the
 * first that is a regular file.
 */
#include "ui/manual.hpp"

#include <array>
#include <system_error>

#include "platform/program_path.hpp"

namespace koral {

std::optional<std::filesystem::path> find_manual_for(
    const std::optional<std::filesystem::path>& program) {
  // A bare file name has no parent path, so there is no folder to search from.
  if (!program || !program->has_parent_path()) return std::nullopt;
  const std::filesystem::path folder = program->parent_path();
  const std::filesystem::path name(MANUAL_FILE_NAME);
  const std::array<std::filesystem::path, 3> candidates{
      folder / name,
      folder / "docs" / name,
      folder / ".." / ".." / "docs" / name,
  };
  for (const std::filesystem::path& candidate : candidates) {
    // The error_code form of status reports a failure without throwing, so the search goes on to
    // the next candidate.
    std::error_code ec;
    // A status that cannot be read counts as missing.
    if (std::filesystem::is_regular_file(std::filesystem::status(candidate, ec))) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> find_manual() { return find_manual_for(program_path()); }

}  // namespace koral
