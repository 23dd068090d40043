// A program that lists the files it inherited: every handle value a process can hold that names
// a file, as its path, one per line (UTF-8), written to "handles" beside itself.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

int main() {
  wchar_t own[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  const std::filesystem::path folder = std::filesystem::path(own).parent_path();
  std::string text;
  for (std::uintptr_t value = 4; value < (1u << 16); value += 4) {
    HANDLE h = reinterpret_cast<HANDLE>(value);
    if (GetFileType(h) != FILE_TYPE_DISK) continue;
    wchar_t name[1024];
    const DWORD n = GetFinalPathNameByHandleW(h, name, 1024, FILE_NAME_NORMALIZED);
    if (n == 0 || n >= 1024) continue;
    const std::u8string utf8 = std::filesystem::path(std::wstring(name, n)).u8string();
    text.append(utf8.begin(), utf8.end());
    text += '\n';
  }
  {
    std::ofstream out(folder / "handles.tmp", std::ios::binary);
    out << text;
  }
  std::filesystem::rename(folder / "handles.tmp", folder / "handles");
  return 0;
}
