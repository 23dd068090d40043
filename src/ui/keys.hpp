// User interface: the keyboard shortcuts of the main window.
#pragma once

#include <span>
#include <vector>

#include "engine/snapshots.hpp"
#include "platform/shell/window_shell.hpp"
#include "ui/view.hpp"

namespace koral {

struct App;

// The keys of one frame: a key counts when at least one press (or auto-repeat) came.
struct ShortcutKeys {
  bool up = false;
  bool down = false;
  bool page_up = false;
  bool page_down = false;
  bool end = false;
  bool home = false;
  bool left = false;
  bool right = false;
  bool ctrl = false;
  bool ctrl_f = false;
  bool zoom_in = false;
  bool zoom_out = false;

  bool operator==(const ShortcutKeys&) const = default;
};

// From the frame's presses; Ctrl counts when a press came with it or it is held now.
ShortcutKeys shortcut_keys_from(std::span<const KeyPress> presses, bool ctrl_held);

// Whether Escape came in the frame: an open menu or drop-down closes.
bool escape_pressed(std::span<const KeyPress> presses);

// The key table, applied in its order.
void apply_shortcut_keys(App& app, const ShortcutKeys& keys,
                         const std::vector<DecoderSnapshot>& decoders, const FrameInputs& frame,
                         std::uint64_t starts_taken, bool source_started);

}  // namespace koral
