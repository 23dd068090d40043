// User interface: the native file dialogs as the interface sees them: choose a file, choose a
// folder, choose a name to save under. Modal on the GUI thread; the engine keeps running.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/status_line.hpp"

namespace koral {

struct FileFilter {
  std::string name;                     // as the dialog shows it
  std::vector<std::string> extensions;  // without the dot, matched in any case
};

enum class DialogOutcome { Chosen, Cancelled, Unavailable };

struct DialogResult {
  DialogOutcome outcome = DialogOutcome::Cancelled;
  std::filesystem::path path{};    // when chosen
  bool replace_confirmed = false;  // a save over an existing file the user agreed to replace
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  virtual DialogResult open_file(const FileFilter& filter,
                                 const std::optional<std::filesystem::path>& start_folder) = 0;
  virtual DialogResult choose_folder(const std::optional<std::filesystem::path>& start_folder) = 0;
  // Asks before it replaces an existing file.
  virtual DialogResult save_file(const FileFilter& filter, const std::string& proposed_name,
                                 const std::optional<std::filesystem::path>& start_folder) = 0;
};

// The system's own dialogs, titled as below.
std::shared_ptr<FileDialogs> native_file_dialogs();
inline constexpr std::string_view OPEN_TITLE = "Apri";
inline constexpr std::string_view FOLDER_TITLE = "Scegli la cartella";
inline constexpr std::string_view SAVE_TITLE = "Salva";

// The message when a chosen path is refused.
inline constexpr std::string_view PATH_NOT_UTF8 =
    "Percorso non utilizzabile: il nome contiene caratteri non validi";

// Where a dialog for `path` starts: the folder itself when it exists, else the nearest of its
// parents that does; nothing when none does (the dialog then starts where the system likes).
std::optional<std::filesystem::path> nearest_existing_folder(const std::filesystem::path& path);

// A chosen path as the UTF-8 text the program keeps, or nothing (with PATH_NOT_UTF8 in
// `status_line`) when it is not valid Unicode: its text would name another file or folder.
std::optional<std::string> chosen_path_text(const std::filesystem::path& path,
                                            StatusLine& status_line);

}  // namespace koral
