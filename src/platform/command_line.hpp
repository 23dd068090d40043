// Thin platform layer: the program's command line as the UTF-8 texts the program keeps.
#pragma once

#include <string>
#include <vector>

namespace koral {

// Every argument, the program's own path first. On Windows they are read from the system's
// UTF-16 command line, since the C library's arguments hold only what the ANSI code page can
// write; elsewhere they are the bytes given.
std::vector<std::string> command_line_arguments(int argc, char** argv);

}  // namespace koral
