// Thin platform layer: the text of a system error as the user reads it, in Italian for the
// errors that users meet, and as the system words it otherwise.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace koral {

// Italian for the common failures (not found, permission, a folder where a file was meant, not
// a folder, a loop of links, disk full, file too large, read-only, already there, too many open
// files); the system's own text for the others, and a general Italian text when there is no error
// code.
std::string system_error_text(std::error_code error);

// Why something that is there cannot be read or written as a file: a pipe, a device, a socket.
inline constexpr std::string_view NOT_A_REGULAR_FILE = "Non è un file ordinario";

// The same for an errno value.
std::string system_error_text(int errno_value);

}  // namespace koral
