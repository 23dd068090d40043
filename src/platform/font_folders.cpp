/*
 * Builds the list of candidate folders in search order without checking that they exist.
 */
#include "platform/font_folders.hpp"

#include <optional>

#include "platform/program_path.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace koral {

std::vector<std::filesystem::path> font_folders() {
  std::vector<std::filesystem::path> folders;
  // When the program's folder is unknown, the list starts with the system's folders.
  if (const std::optional<std::filesystem::path> own = program_folder()) {
    folders.push_back(*own / "fonts");
  }
#ifdef _WIN32
  // The system's folder, wherever Windows is installed.
  wchar_t windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  // A buffer too small gives the size needed, not a length written, so MAX_PATH or more means
  // there is no path to use.
  if (length > 0 && length < MAX_PATH) {
    folders.push_back(std::filesystem::path(std::wstring(windows, length)) / L"Fonts");
  } else {
    folders.emplace_back(L"C:\\Windows\\Fonts");
  }
#else
  folders.emplace_back("/usr/share/fonts/truetype/dejavu");
  folders.emplace_back("/usr/share/fonts/TTF");
  folders.emplace_back("/usr/local/share/fonts");
#endif
  return folders;
}

}  // namespace koral
