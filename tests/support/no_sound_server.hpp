// No sound server for the test process: the tests that start the engine or list the sound
// cards without a server of their own must not reach the user's sound system.
#pragma once

#include <optional>
#include <string>

#include "support/temp_dir.hpp"

namespace koral::test {

// Points the test process at a sound server that does not exist, for as long as it lives.
// The PulseAudio host keeps the last device list it read within a process when it cannot
// reach a server, so a test without a server means something only in a process that has not
// seen one; ctest runs every case in a process of its own.
//
// On Windows it does nothing: under Wine the tests' emulator leaves the sound client without a
// server, and a Windows machine's own devices are what the program meets there.
class NoSoundServer {
 public:
  // True when a PulseServer has run earlier in this process.
  static bool server_seen();

  NoSoundServer();
  ~NoSoundServer();
  NoSoundServer(const NoSoundServer&) = delete;
  NoSoundServer& operator=(const NoSoundServer&) = delete;

 private:
  TempDir folder_;
  std::optional<std::string> old_pulse_server_;
  std::optional<std::string> old_runtime_dir_;
  std::optional<std::string> old_cookie_;
};

// Called by a sound server of the tests' own when it starts.
void note_sound_server_started();

}  // namespace koral::test
