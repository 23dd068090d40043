/*
 * Builds the argument list from the wide command line on Windows, where argc and argv serve only
 * if splitting fails; elsewhere it copies argv as is.
 */
#include "platform/command_line.hpp"

#ifdef _WIN32
#include <windows.h>
// after the system's base header, which the others need first
#include <shellapi.h>

#include <filesystem>

#include "platform/path_text.hpp"
#endif

namespace koral {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) args.push_back(path_to_utf8(std::filesystem::path(wide[i])));
    // One block holds the pointer array and its strings, so a single free after the last copy
    // releases both.
    LocalFree(wide);
    return args;
  }
#endif
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace koral
