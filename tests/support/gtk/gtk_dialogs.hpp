// The dialog toolkit's windows of the test process as a user sees them, read on the toolkit's
// own thread while it runs an open dialog: the texts they show, and where the keyboard of a
// dialog goes. A test that types into a dialog waits for these, not for the clock: the keys
// typed go where the dialog has put its keyboard.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace koral::test {

// The texts the toolkit's windows show: labels and list headings.
std::vector<std::string> dialog_texts();

// The dialog of that title as the toolkit has it now.
struct DialogKeyboard {
  std::string focus;  // the kind of the widget that takes its keys ("GtkTreeView"...)
};
// Nothing when no shown window has that title.
std::optional<DialogKeyboard> dialog_keyboard(const std::string& title);

// Waits until the dialog is shown and has given its keys to one of its widgets.
bool dialog_takes_keys(const std::string& title);
// Waits until no shown window has that title.
bool dialog_gone(const std::string& title);

}  // namespace koral::test
