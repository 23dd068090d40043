/*
 * Asks the system for the running program's file, derives its folder from that, and lists the
 * fixed install folders.
 */
#include "platform/program_path.hpp"

#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace koral {

std::optional<std::filesystem::path> program_path() {
#ifdef _WIN32
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return std::nullopt;
    // A full buffer may hold a truncated path: try again with a larger one.
    if (length < size) {
      // The returned length leaves out the terminator, so this cuts the unused tail of zeros that
      // would otherwise become part of the path.
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    // The size doubles from 260 to 520 and so on; 33280 is the last one tried before giving up.
    if (buffer.size() >= 32768) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
#else
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without this check a link text that is no absolute path would be taken relative to the current
  // folder.
  if (ec || !path.is_absolute()) return std::nullopt;
  return path;
#endif
}

std::optional<std::filesystem::path> program_folder() {
  auto path = program_path();
  if (!path) return std::nullopt;
  return path->parent_path();
}

std::vector<std::filesystem::path> program_files_folders() {
#ifdef _WIN32
  return {std::filesystem::path(L"C:\\Program Files"),
          std::filesystem::path(L"C:\\Program Files (x86)")};
#else
  return {};
#endif
}

}  // namespace koral
