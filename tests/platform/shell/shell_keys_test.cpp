#include "platform/shell/shell_keys.hpp"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <optional>

namespace koral {
namespace {

struct KeyCase {
  const char* layout;
  int key;
  const char* name;  // what the key gives in that layout; null for keys without a text
  std::optional<ShellKey> expected;
};

// Key codes are positions on a US keyboard; the texts are what each layout puts there.
const KeyCase KEY_CASES[] = {
    {"any", GLFW_KEY_UP, nullptr, ShellKey::Up},
    {"any", GLFW_KEY_DOWN, nullptr, ShellKey::Down},
    {"any", GLFW_KEY_PAGE_UP, nullptr, ShellKey::PageUp},
    {"any", GLFW_KEY_PAGE_DOWN, nullptr, ShellKey::PageDown},
    {"any", GLFW_KEY_END, nullptr, ShellKey::End},
    {"any", GLFW_KEY_HOME, nullptr, ShellKey::Home},
    {"any", GLFW_KEY_LEFT, nullptr, ShellKey::Left},
    {"any", GLFW_KEY_RIGHT, nullptr, ShellKey::Right},
    {"any", GLFW_KEY_KP_ADD, "+", ShellKey::Plus},
    {"any", GLFW_KEY_KP_SUBTRACT, "-", ShellKey::Minus},
    {"any", GLFW_KEY_ESCAPE, nullptr, ShellKey::Escape},
    {"keypad without a text", GLFW_KEY_KP_ADD, nullptr, ShellKey::Plus},
    {"US", GLFW_KEY_EQUAL, "=", ShellKey::Equals},
    {"US", GLFW_KEY_MINUS, "-", ShellKey::Minus},
    {"US", GLFW_KEY_RIGHT_BRACKET, "]", std::nullopt},
    {"US", GLFW_KEY_SLASH, "/", std::nullopt},
    {"US", GLFW_KEY_F, "f", ShellKey::F},
    {"Italian", GLFW_KEY_RIGHT_BRACKET, "+", ShellKey::Plus},
    {"Italian", GLFW_KEY_SLASH, "-", ShellKey::Minus},
    {"Italian", GLFW_KEY_EQUAL, "ì", std::nullopt},
    {"Italian", GLFW_KEY_MINUS, "'", std::nullopt},
    {"Italian", GLFW_KEY_F, "f", ShellKey::F},
    // A layout that puts F elsewhere: the letter counts, not the place.
    {"French", GLFW_KEY_F, "f", ShellKey::F},
    {"Dvorak", GLFW_KEY_Y, "f", ShellKey::F},
    {"Dvorak", GLFW_KEY_F, "u", std::nullopt},
    {"caps lock", GLFW_KEY_F, "F", ShellKey::F},
    {"no text for F", GLFW_KEY_F, nullptr, ShellKey::F},
    {"any", GLFW_KEY_A, "a", std::nullopt},
    {"any", GLFW_KEY_ENTER, nullptr, std::nullopt},
    {"any", GLFW_KEY_UNKNOWN, nullptr, std::nullopt},
};

TEST(ShellKeys, KeysFollowTheLayoutsTextAndTheNavigationKeysTheirPlace) {
  for (const KeyCase& c : KEY_CASES) {
    EXPECT_EQ(shell_key_for(c.key, c.name), c.expected)
        << c.layout << " key " << c.key << " giving " << (c.name ? c.name : "(nothing)");
  }
}

}  // namespace
}  // namespace koral
