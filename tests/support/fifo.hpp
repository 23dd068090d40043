// A named pipe in the file system, for checking that readers of files never open one: opening
// it for reading would wait for a writer that never comes.
#pragma once

#include <filesystem>

namespace koral::test {

// False where the system has no named pipes in its file system (Windows).
bool make_fifo(const std::filesystem::path& path);

}  // namespace koral::test
