// File dialogs that answer from a script and remember each question: its kind, its filter, its
// start folder and the name it proposed.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ui/file_dialogs.hpp"

namespace koral::test {

class AskingDialogs final : public FileDialogs {
 public:
  struct Asked {
    std::string kind;  // "open", "folder" or "save"
    std::optional<FileFilter> filter;
    std::optional<std::filesystem::path> start_folder;
    std::string proposed_name;
  };

  std::deque<DialogResult> answers;  // the next dialog's answer first; none left: cancelled
  std::vector<Asked> asked;

  DialogResult open_file(const FileFilter& filter,
                         const std::optional<std::filesystem::path>& start) override {
    asked.push_back({"open", filter, start, {}});
    return next();
  }
  DialogResult choose_folder(const std::optional<std::filesystem::path>& start) override {
    asked.push_back({"folder", std::nullopt, start, {}});
    return next();
  }
  DialogResult save_file(const FileFilter& filter, const std::string& proposed,
                         const std::optional<std::filesystem::path>& start) override {
    asked.push_back({"save", filter, start, proposed});
    return next();
  }

  static DialogResult chosen(std::filesystem::path path, bool replace_confirmed = false) {
    return {.outcome = DialogOutcome::Chosen,
            .path = std::move(path),
            .replace_confirmed = replace_confirmed};
  }

 private:
  DialogResult next() {
    if (answers.empty()) return {.outcome = DialogOutcome::Cancelled};
    DialogResult r = answers.front();
    answers.pop_front();
    return r;
  }
};

}  // namespace koral::test
