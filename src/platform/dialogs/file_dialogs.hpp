// Native file dialogs (the common item dialogs on Windows, GTK 3 elsewhere): open one file,
// choose a folder, save a file. Each one is
// modal and runs on the GUI thread until the user answers; the rest of the program sees only
// paths and outcomes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Its own namespace: the user interface names its view of the dialogs with the same words.
namespace koral::native_dialogs {

// One filter of a dialog: a name shown to the user and the extensions it lets through (without
// the dot, matched in any case: "wav" also shows "X.WAV").
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

enum class DialogOutcome {
  Chosen,
  Cancelled,
  Unavailable,  // no display server: nothing was shown
};

struct DialogResult {
  DialogOutcome outcome = DialogOutcome::Unavailable;
  std::filesystem::path path;  // when chosen
};

struct SaveDialogResult {
  DialogOutcome outcome = DialogOutcome::Unavailable;
  std::filesystem::path path;  // when chosen
  // The chosen file existed and the user confirmed that it is to be replaced.
  bool replace_confirmed = false;
};

// Starts the dialog toolkit once, on the calling (GUI) thread; false when there is no display
// server (on Windows: when the thread cannot be a single-threaded COM apartment). Of the C
// library's locale it takes only the language of messages from the environment: the dialogs
// speak the user's language, and numbers are still written with a decimal point. Later calls
// after a success return at once.
bool dialogs_available();

// One existing file through `filter`, starting in `folder` when given.
DialogResult open_file_dialog(std::string_view title, const FileFilter& filter,
                              const std::optional<std::filesystem::path>& folder = std::nullopt);

// One existing folder, starting in `folder` when given.
DialogResult choose_folder_dialog(
    std::string_view title, const std::optional<std::filesystem::path>& folder = std::nullopt);

// A file name to write, proposed as `proposed_name` in `folder` when given. Choosing a file that
// exists asks the user first whether to replace it.
SaveDialogResult save_file_dialog(
    std::string_view title, const FileFilter& filter, std::string_view proposed_name,
    const std::optional<std::filesystem::path>& folder = std::nullopt);

#ifndef _WIN32
// GTK's pattern for an extension in any case: "wav" gives "*.[wW][aA][vV]".
std::string any_case_pattern(std::string_view extension);
#endif

}  // namespace koral::native_dialogs
