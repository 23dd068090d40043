// Thin platform layer: the few questions and changes of the file system that the interface
// makes besides reading and writing files: whether a name holds a file or a folder, making a
// folder with its parents, and moving a file over another.
#pragma once

#include <filesystem>
#include <system_error>

namespace koral {

// Whether the name holds a regular file (a link to one counts); a name whose status cannot be
// read counts as holding none.
bool is_file_at(const std::filesystem::path& path);
// The same for a folder.
bool is_folder_at(const std::filesystem::path& path);
// Whether anything stands at the name itself (a file, a folder, a link even when it leads
// nowhere); a name whose status cannot be read counts as free.
bool name_taken(const std::filesystem::path& path);

// Makes the folder and every missing parent; the system's error, none when it is there.
std::error_code make_folders(const std::filesystem::path& path);

// Moves `from` to `to`, replacing a file that `to` holds. The system's error, none on success.
std::error_code rename_replacing(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

}  // namespace koral
