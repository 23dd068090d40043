/*
 * Puts the platform's native dialogs behind the FileDialogs interface and prepares the paths
 * around them. NativeDialogs holds no state: each method converts its arguments, calls the
 * matching native function and converts the result. nearest_existing_folder finds a start folder
 * for a dialog, and chosen_path_text turns a chosen path into text; neither opens a dialog itself.
 */
#include "ui/file_dialogs.hpp"

#include "platform/dialogs/file_dialogs.hpp"
#include "platform/file_system.hpp"
#include "platform/path_text.hpp"

namespace koral {

namespace {

namespace native = native_dialogs;

DialogOutcome outcome_of(native::DialogOutcome o) {
  switch (o) {
    case native::DialogOutcome::Chosen:
      return DialogOutcome::Chosen;
    case native::DialogOutcome::Cancelled:
      return DialogOutcome::Cancelled;
    case native::DialogOutcome::Unavailable:
      // Leaves the switch for the final return, which also covers a value outside the three.
      break;
  }
  return DialogOutcome::Unavailable;
}

native::FileFilter native_filter(const FileFilter& f) {
  return native::FileFilter{.name = f.name, .extensions = f.extensions};
}

// The system's dialogs; without a display server each one reports that it is unavailable.
class NativeDialogs final : public FileDialogs {
 public:
  DialogResult open_file(const FileFilter& filter,
                         const std::optional<std::filesystem::path>& start_folder) override {
    const native::DialogResult r =
        native::open_file_dialog(OPEN_TITLE, native_filter(filter), start_folder);
    // replace_confirmed keeps its default of false here; only save_file carries the native answer
    // over.
    return {.outcome = outcome_of(r.outcome), .path = r.path};
  }
  DialogResult choose_folder(const std::optional<std::filesystem::path>& start_folder) override {
    const native::DialogResult r = native::choose_folder_dialog(FOLDER_TITLE, start_folder);
    return {.outcome = outcome_of(r.outcome), .path = r.path};
  }
  DialogResult save_file(const FileFilter& filter, const std::string& proposed_name,
                         const std::optional<std::filesystem::path>& start_folder) override {
    const native::SaveDialogResult r =
        native::save_file_dialog(SAVE_TITLE, native_filter(filter), proposed_name, start_folder);
    return {
        .outcome = outcome_of(r.outcome), .path = r.path, .replace_confirmed = r.replace_confirmed};
  }
};

}  // namespace

std::optional<std::filesystem::path> nearest_existing_folder(const std::filesystem::path& path) {
  for (std::filesystem::path p = path; !p.empty(); p = p.parent_path()) {
    if (is_folder_at(p)) return p;
    // The parent of a root is the root itself, so without this the loop would not end. A relative
    // path ends at the empty path instead: a/b, then a, then nothing.
    if (p == p.parent_path()) break;  // the root
  }
  return std::nullopt;
}

std::optional<std::string> chosen_path_text(const std::filesystem::path& path,
                                            StatusLine& status_line) {
  std::optional<std::string> text = path_to_exact_utf8(path);
  // Set only on refusal; an accepted path leaves the earlier message standing.
  if (!text) status_line = PATH_NOT_UTF8;
  return text;
}

std::shared_ptr<FileDialogs> native_file_dialogs() { return std::make_shared<NativeDialogs>(); }

}  // namespace koral
