// Thin platform layer: the system's file explorer shown on a file or a folder.
#pragma once

#include <filesystem>

namespace koral {

// Starts the system's file explorer ("explorer" on Windows, xdg-open elsewhere) on one path and
// returns at once, without waiting for it; false when it could not be started. The path goes
// over as one argument, made absolute so that no name is taken for an option; no shell is
// involved, and the explorer inherits no file or handle of the program.
bool open_in_explorer(const std::filesystem::path& path);

#ifdef _WIN32
// How the explorer is started: `program` with exactly one argument, quoted so that the
// program's own reading of its command line gives back `argument` unchanged, not waited for.
bool start_with_one_argument(const std::filesystem::path& program,
                             const std::filesystem::path& argument);
#endif

}  // namespace koral
