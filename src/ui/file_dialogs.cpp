#include "ui/file_dialogs.hpp"

#include "platform/path_text.hpp"

namespace koral {

namespace {

// Until the platform's dialogs are in place every dialog reports that it is unavailable.
class UnavailableDialogs final : public FileDialogs {
 public:
  DialogResult open_file(const FileFilter&, const std::optional<std::filesystem::path>&) override {
    return {.outcome = DialogOutcome::Unavailable};
  }
  DialogResult choose_folder(const std::optional<std::filesystem::path>&) override {
    return {.outcome = DialogOutcome::Unavailable};
  }
  DialogResult save_file(const FileFilter&, const std::string&,
                         const std::optional<std::filesystem::path>&) override {
    return {.outcome = DialogOutcome::Unavailable};
  }
};

}  // namespace

std::optional<std::string> chosen_path_text(const std::filesystem::path& path,
                                            std::string& status_line) {
  std::optional<std::string> text = path_to_exact_utf8(path);
  if (!text) status_line = PATH_NOT_UTF8;
  return text;
}

std::shared_ptr<FileDialogs> native_file_dialogs() {
  return std::make_shared<UnavailableDialogs>();
}

}  // namespace koral
