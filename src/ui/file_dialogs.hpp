// User interface: the native file dialogs as the interface sees them: choose a file, choose a
// folder, choose a name to save under. Modal on the GUI thread; the engine keeps running.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace koral {

struct FileFilter {
  std::string name;                     // as the dialog shows it
  std::vector<std::string> extensions;  // without the dot, matched in any case
};

enum class DialogOutcome { Chosen, Cancelled, Unavailable };

struct DialogResult {
  DialogOutcome outcome = DialogOutcome::Cancelled;
  std::filesystem::path path{};   // when chosen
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

// The system's own dialogs.
std::shared_ptr<FileDialogs> native_file_dialogs();

}  // namespace koral
