/*
 * Finds the shortcut in two passes, first by key code for keys that mean the same in every layout,
 * then by the text the layout gives.
 */
#include "platform/shell/shell_keys.hpp"

#include <GLFW/glfw3.h>

#include <string_view>

namespace koral {

std::optional<ShellKey> shell_key_for(int key, const char* name) {
  switch (key) {
    case GLFW_KEY_UP:
      return ShellKey::Up;
    case GLFW_KEY_DOWN:
      return ShellKey::Down;
    case GLFW_KEY_PAGE_UP:
      return ShellKey::PageUp;
    case GLFW_KEY_PAGE_DOWN:
      return ShellKey::PageDown;
    case GLFW_KEY_END:
      return ShellKey::End;
    case GLFW_KEY_HOME:
      return ShellKey::Home;
    case GLFW_KEY_LEFT:
      return ShellKey::Left;
    case GLFW_KEY_RIGHT:
      return ShellKey::Right;
    case GLFW_KEY_KP_ADD:
      return ShellKey::Plus;
    case GLFW_KEY_KP_SUBTRACT:
      return ShellKey::Minus;
    case GLFW_KEY_ESCAPE:
      return ShellKey::Escape;
    default:
      break;
  }
  if (name == nullptr) {
    // A key without a text in the layout is still the F key at F's place.
    if (key == GLFW_KEY_F) return ShellKey::F;
    return std::nullopt;
  }
  // The text decides here, not the place: if the key at F's place gives "u", the result is
  // nothing, while a key elsewhere that gives "f" is F.
  const std::string_view text(name);
  if (text == "+") return ShellKey::Plus;
  if (text == "=") return ShellKey::Equals;
  if (text == "-") return ShellKey::Minus;
  if (text == "f" || text == "F") return ShellKey::F;
  return std::nullopt;
}

}  // namespace koral
