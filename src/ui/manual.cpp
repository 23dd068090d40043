/*
 * Looks for the manual at fixed places relative to the program file. Nothing is cached: each
 * search asks the file system again, so a manual added later is found.
 */
#include "ui/manual.hpp"

#include <array>

#include "platform/file_system.hpp"
#include "platform/program_path.hpp"

namespace koral {

std::optional<std::filesystem::path> find_manual_for(
    const std::optional<std::filesystem::path>& program) {
  // A bare file name has no parent path; going on would search relative to the current folder.
  if (!program || !program->has_parent_path()) return std::nullopt;
  const std::filesystem::path folder = program->parent_path();
  const std::filesystem::path name(MANUAL_FILE_NAME);
  const std::array<std::filesystem::path, 3> candidates{
      folder / name,
      folder / "docs" / name,
      folder / ".." / ".." / "docs" / name,
  };
  for (const std::filesystem::path& candidate : candidates) {
    // A status that cannot be read counts as missing.
    if (is_file_at(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> find_manual() { return find_manual_for(program_path()); }

}  // namespace koral
