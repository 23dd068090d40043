// A stand-in for the explorer: writes the arguments it was given, as the system splits its
// command line, to the file "args" beside itself (UTF-8, each ended by a NUL byte), and ends.
#include <windows.h>
// after the system's base header, which the others need first
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>

int main() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr) return 1;
  wchar_t own[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  const std::filesystem::path folder = std::filesystem::path(own).parent_path();
  std::string text;
  for (int i = 1; i < count; ++i) {
    const std::u8string utf8 = std::filesystem::path(args[i]).u8string();
    text.append(utf8.begin(), utf8.end());
    text += '\0';
  }
  LocalFree(args);
  {
    std::ofstream out(folder / "args.tmp", std::ios::binary);
    out << text;
  }
  std::filesystem::rename(folder / "args.tmp", folder / "args");
  return 0;
}
