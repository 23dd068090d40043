// Thin platform layer: the folders where the interface's font files are looked for.
#pragma once

#include <filesystem>
#include <vector>

namespace koral {

// In order: a "fonts" folder beside the program (a portable installation brings its fonts
// there), then the system's font folders.
std::vector<std::filesystem::path> font_folders();

}  // namespace koral
