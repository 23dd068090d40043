// Thin platform layer: where the running program lives, and where installed programs live.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace koral {

// The absolute path of the running program's file, when the system tells it.
std::optional<std::filesystem::path> program_path();

// The folder that holds the running program's file.
std::optional<std::filesystem::path> program_folder();

// The folders in which installed programs have their own folders: "C:\Program Files" and
// "C:\Program Files (x86)" on Windows, in that order; none elsewhere.
std::vector<std::filesystem::path> program_files_folders();

}  // namespace koral
