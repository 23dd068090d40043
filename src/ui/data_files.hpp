// User interface: the program's own files in the data folder (settings.json, callsigns.json)
// while it runs. A file that stood there at start but did not load still holds what the user
// had: it is kept as its ".bak" at once, or before the first save that can, and nothing replaces
// it before. What cannot be saved is said on the status line, once for as long as it lasts.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace koral {

struct App;

struct DataFile {
  std::string_view name;  // in the data folder
  bool keep_due = false;  // did not load at start, and is not kept as its ".bak" yet
  std::string told{};     // the failure last said on the status line; empty: none
};

// At start, for a file that did not load: kept as its ".bak" now, or left due for the saves.
// The text for the status line either way.
std::string keep_at_start(DataFile& file, const std::filesystem::path& data_folder);

// One save of the file through `write`: when the file is due to be kept it goes to its ".bak"
// first, and the write is skipped while that fails. The text for the status line: the file just
// kept, or a failure not said before; nothing otherwise.
std::optional<std::string> save_data_file(DataFile& file, const std::filesystem::path& data_folder,
                                          const std::function<Status()>& write);

// settings.json from the live settings, its outcome on the status line.
void save_settings_now(App& app);

// The automatic save and the exit: settings.json, and callsigns.json once the engine has
// published its list (before that the file still holds what the engine loaded); the outcomes on
// the status line.
void save_data_files(App& app);

}  // namespace koral
