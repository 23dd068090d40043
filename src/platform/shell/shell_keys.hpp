// The window shell's reading of shortcut keys: which ShellKey a key of the windowing library is,
// given the character it gives in the user's keyboard layout.
#pragma once

#include <optional>

#include "platform/shell/window_shell.hpp"

namespace koral {

// `key` is the windowing library's key code (a position on a US keyboard), `name` the text that
// key gives in the active layout, or null when it gives none. Plus, Equals, Minus and F go by
// the text, so that they follow the layout; the keypad's + and - and the navigation keys go by
// the key code.
std::optional<ShellKey> shell_key_for(int key, const char* name);

}  // namespace koral
