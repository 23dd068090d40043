// The arguments a stand-in program was started with, as it writes them down: each one ended by
// a NUL byte, in a file that appears whole (written aside, then renamed).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace koral::test {

// The arguments in `file`, once it is there; nothing when `limit` passes first.
inline std::optional<std::vector<std::string>> wait_for_arguments(const std::filesystem::path& file,
                                                                  std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (std::filesystem::exists(file)) {
      const std::string bytes = read_file(file);
      std::vector<std::string> args;
      std::size_t start = 0;
      for (std::size_t nul; (nul = bytes.find('\0', start)) != std::string::npos; start = nul + 1) {
        args.push_back(bytes.substr(start, nul - start));
      }
      return args;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

}  // namespace koral::test
