// Start-up: where the program keeps its own files (settings.json, callsigns.json and the
// default recordings folder).
#pragma once

#include <filesystem>

namespace koral {

// APPDATA, else HOME joined with ".config", else the current folder, each joined with
// "KORALDEMIN". Worked out afresh at each call from the environment; it neither creates nor
// checks the folder. An empty APPDATA is used as it is, which leaves a relative path.
std::filesystem::path data_folder();

}  // namespace koral
