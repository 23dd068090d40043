// User interface: where the user manual is found for the running program.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace koral {

inline constexpr std::string_view MANUAL_FILE_NAME = "Manuale-KORALDEMIN.html";

// The first regular file among, in the program file's folder: the manual itself, "docs" and
// the manual, "..", "..", "docs" and the manual (joined as they are, not resolved). Nothing
// without a program path, a folder, or any such file.
std::optional<std::filesystem::path> find_manual_for(
    const std::optional<std::filesystem::path>& program);

// The same for the running program.
std::optional<std::filesystem::path> find_manual();

}  // namespace koral
