#include <windows.h>
// after the system's base header, which the others need first
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "platform/dialogs/file_dialogs.hpp"
#include "platform/path_text.hpp"

namespace koral::native_dialogs {

namespace {

bool g_started = false;

// Releases a COM object when it goes.
template <class T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_ != nullptr) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T** out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                        length);
  }
  return text;
}

// The system matches patterns without regard to case, so "*.wav" also shows "X.WAV".
std::wstring pattern_of(const FileFilter& filter) {
  std::wstring pattern;
  for (const std::string& extension : filter.extensions) {
    if (!pattern.empty()) pattern += L';';
    pattern += L"*." + wide(extension);
  }
  return pattern;
}

// A dialog of the given kind with the title, the filter and the start folder set.
template <class Dialog>
bool prepare(Dialog* dialog, std::string_view title, std::string_view accept_label,
             const FileFilter* filter, const std::optional<std::filesystem::path>& folder,
             FILEOPENDIALOGOPTIONS extra) {
  FILEOPENDIALOGOPTIONS options = 0;
  if (FAILED(dialog->GetOptions(&options))) return false;
  // Only files of the file system, and the process's current folder left as it is.
  options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST | extra;
  if (FAILED(dialog->SetOptions(options))) return false;
  dialog->SetTitle(wide(title).c_str());
  dialog->SetOkButtonLabel(wide(accept_label).c_str());
  if (filter != nullptr && !filter->extensions.empty()) {
    const std::wstring name = wide(filter->name);
    const std::wstring pattern = pattern_of(*filter);
    const COMDLG_FILTERSPEC file_type{name.c_str(), pattern.c_str()};
    dialog->SetFileTypes(1, &file_type);
  }
  if (folder && !folder->empty()) {
    Com<IShellItem> item;
    if (SUCCEEDED(
            SHCreateItemFromParsingName(folder->c_str(), nullptr, IID_PPV_ARGS(item.out())))) {
      dialog->SetFolder(item.get());
    }
  }
  return true;
}

// Shows the dialog over the program's window and takes the chosen path.
template <class Dialog>
DialogResult run(Dialog* dialog) {
  DialogResult result;
  result.outcome = DialogOutcome::Cancelled;
  const HRESULT shown = dialog->Show(GetActiveWindow());
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return result;
  if (FAILED(shown)) {
    result.outcome = DialogOutcome::Unavailable;
    return result;
  }
  Com<IShellItem> item;
  if (FAILED(dialog->GetResult(item.out())) || !item) return result;
  PWSTR name = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) || name == nullptr) return result;
  result.path = std::filesystem::path(name);
  CoTaskMemFree(name);
  result.outcome = DialogOutcome::Chosen;
  return result;
}

template <class Dialog>
bool create(REFCLSID kind, Com<Dialog>& dialog) {
  return SUCCEEDED(
      CoCreateInstance(kind, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.out())));
}

}  // namespace

bool dialogs_available() {
  if (g_started) return true;
  // The common dialogs need a single-threaded apartment on the calling thread; the window
  // shell has made one already, and this call only counts it once more for the thread's life.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  g_started = SUCCEEDED(com);
  return g_started;
}

DialogResult open_file_dialog(std::string_view title, const FileFilter& filter,
                              const std::optional<std::filesystem::path>& folder) {
  if (!dialogs_available()) return {};
  Com<IFileOpenDialog> dialog;
  if (!create(CLSID_FileOpenDialog, dialog) ||
      !prepare(dialog.get(), title, "Apri", &filter, folder, FOS_FILEMUSTEXIST)) {
    return {};
  }
  return run(dialog.get());
}

DialogResult choose_folder_dialog(std::string_view title,
                                  const std::optional<std::filesystem::path>& folder) {
  if (!dialogs_available()) return {};
  Com<IFileOpenDialog> dialog;
  if (!create(CLSID_FileOpenDialog, dialog) ||
      !prepare(dialog.get(), title, "Seleziona", nullptr, folder, FOS_PICKFOLDERS)) {
    return {};
  }
  return run(dialog.get());
}

SaveDialogResult save_file_dialog(std::string_view title, const FileFilter& filter,
                                  std::string_view proposed_name,
                                  const std::optional<std::filesystem::path>& folder) {
  if (!dialogs_available()) return {};
  Com<IFileSaveDialog> dialog;
  // The dialog itself asks before a chosen file that exists is replaced.
  if (!create(CLSID_FileSaveDialog, dialog) ||
      !prepare(dialog.get(), title, "Salva", &filter, folder, FOS_OVERWRITEPROMPT)) {
    return {};
  }
  if (!proposed_name.empty()) dialog->SetFileName(wide(proposed_name).c_str());
  const DialogResult chosen = run(dialog.get());
  SaveDialogResult result;
  result.outcome = chosen.outcome;
  result.path = chosen.path;
  // A file that is there once the dialog has closed is one the user agreed to replace.
  std::error_code ec;
  result.replace_confirmed =
      chosen.outcome == DialogOutcome::Chosen && std::filesystem::exists(chosen.path, ec);
  return result;
}

}  // namespace koral::native_dialogs
