/*
 * Points the sound client's environment variables into a temporary folder for an object's lifetime
 * and puts the earlier values back at its end; on Windows the object changes nothing. A separate
 * flag for the whole process records that a test sound server has started, and nothing here clears
 * it.
 */
#include "support/no_sound_server.hpp"

#include "support/scoped_env.hpp"

namespace koral::test {

namespace {

bool g_server_seen = false;

}  // namespace

bool NoSoundServer::server_seen() { return g_server_seen; }

void note_sound_server_started() { g_server_seen = true; }

#ifdef _WIN32

NoSoundServer::NoSoundServer() = default;
NoSoundServer::~NoSoundServer() = default;

#else

// The old values are read in the initialiser list, before the body overwrites them.
NoSoundServer::NoSoundServer()
    : old_pulse_server_(env_value("PULSE_SERVER")),
      old_runtime_dir_(env_value("XDG_RUNTIME_DIR")),
      old_cookie_(env_value("PULSE_COOKIE")) {
  // The client still looks for its runtime folder and cookie: both stay in the test folder.
  set_env_value("PULSE_SERVER", "unix:" + (folder_ / "none").string());
  set_env_value("XDG_RUNTIME_DIR", folder_.path().string());
  set_env_value("PULSE_COOKIE", (folder_ / "cookie").string());
}

NoSoundServer::~NoSoundServer() {
  set_env_value("PULSE_SERVER", old_pulse_server_);
  set_env_value("XDG_RUNTIME_DIR", old_runtime_dir_);
  set_env_value("PULSE_COOKIE", old_cookie_);
}

#endif

}  // namespace koral::test
