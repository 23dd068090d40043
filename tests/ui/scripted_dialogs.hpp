// File dialogs that give what the test scripted and remember what they were asked.
#pragma once

#include <deque>
#include <vector>

#include "ui/file_dialogs.hpp"

namespace koral::test {

class ScriptedDialogs final : public FileDialogs {
 public:
  std::deque<DialogResult> answers;  // one per dialog, in order; none left: cancelled
  std::vector<FileFilter> filters;   // of every open or save dialog asked for
  int asked = 0;

  DialogResult open_file(const FileFilter& filter,
                         const std::optional<std::filesystem::path>&) override {
    filters.push_back(filter);
    return next();
  }
  DialogResult choose_folder(const std::optional<std::filesystem::path>&) override {
    return next();
  }
  DialogResult save_file(const FileFilter& filter, const std::string&,
                         const std::optional<std::filesystem::path>&) override {
    filters.push_back(filter);
    return next();
  }

 private:
  DialogResult next() {
    ++asked;
    if (answers.empty()) return {};
    DialogResult r = answers.front();
    answers.pop_front();
    return r;
  }
};

}  // namespace koral::test
