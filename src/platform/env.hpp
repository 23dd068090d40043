// Thin platform layer: the environment variables the program reads.
#pragma once

#include <filesystem>
#include <optional>

namespace koral {

// The value of an environment variable as a path, or nothing when it is not set. A variable
// set to an empty value gives an empty path.
std::optional<std::filesystem::path> env_path(const char* name);

}  // namespace koral
