// For fuzzers of readers that take a path: every input goes through one real file, written
// afresh for each input and removed when the fuzzer ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace koral::fuzz {

class InputFile {
 public:
  explicit InputFile(std::string_view extension) {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("koral-fuzz-" + std::to_string(rd()) + std::to_string(rd()) + std::string(extension));
  }
  ~InputFile() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::filesystem::path& write(const std::uint8_t* data, std::size_t size) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path_;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace koral::fuzz
