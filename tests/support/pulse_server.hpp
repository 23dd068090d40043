// A PulseAudio server of the test's own, with null sinks, for the sound-card tests.
//
// The server runs as a child process on a socket in a temporary folder; while it lives the
// test process's PULSE_SERVER, XDG_RUNTIME_DIR and PULSE_COOKIE point into that folder, so the
// audio device layer sees exactly its sinks and their monitors and nothing is written to the
// user's own configuration. It is stopped by its process id when dropped.
#pragma once

#include <chrono>
#include <complex>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/no_sound_server.hpp"
#include "support/temp_dir.hpp"

namespace koral::test {

struct NullSink {
  std::string name;         // for pacat; the monitor source is name + ".monitor"
  std::string description;  // the device name the layer shows, without spaces
  unsigned channels = 2;
  unsigned rate = 48000;

  std::string monitor() const { return name + ".monitor"; }
  std::string monitor_description() const { return "Monitor of " + description; }
};

class PulseServer {
 public:
  explicit PulseServer(std::vector<NullSink> sinks);
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  // False when the server did not come up; log() then tells why.
  bool ready() const { return ready_; }
  std::string log() const;
  const std::vector<NullSink>& sinks() const { return sinks_; }

  // Ends the server now, as when the sound system goes away under a running stream.
  void stop();
  // Ends it and starts it anew on the same socket with the same sinks, as when the sound system
  // is restarted; false when the new one did not come up.
  bool restart();
  // Stops the server's process where it stands (SIGSTOP), as a hung sound server: its socket
  // still takes connections, but nothing answers. thaw() lets it go on.
  void freeze();
  void thaw();

  // Plays interleaved 32-bit float frames into a sink.
  ChildProcess play(const NullSink& sink, const std::vector<float>& frames);
  // Records a source as interleaved 32-bit float frames into a file of the test folder.
  ChildProcess record(const std::string& source, unsigned channels, unsigned rate,
                      const std::filesystem::path& file);
  // The streams that record from the server's sources now (a capture of a program's).
  std::size_t recording_streams() const;

  const TempDir& folder() const { return folder_; }

  // The environment entries that point a child process at this server.
  std::vector<std::string> client_env() const;

 private:
  TempDir folder_;
  std::vector<NullSink> sinks_;
  std::string socket_;
  void start();

  ChildProcess server_;
  bool ready_ = false;
  bool frozen_ = false;
  std::optional<std::string> old_pulse_server_;
  std::optional<std::string> old_runtime_dir_;
  std::optional<std::string> old_cookie_;
  int clips_ = 0;
};

// Interleaved frames of `seconds` at `rate`; channel c at time t holds value(c, t).
std::vector<float> make_frames(unsigned channels, unsigned rate, double seconds,
                               const std::function<float(unsigned channel, double t)>& value);

// The amplitude of the complex tone exp(j 2 pi hz t) in the samples (a negative hz gives the
// mirror image). Windows of whole cycles keep the other tones out.
double tone_amplitude(std::span<const std::complex<float>> samples, double hz, double rate);

// Waits until the file holds at least `bytes` bytes; false when `limit` passes first.
bool wait_for_file_size(const std::filesystem::path& file, std::uintmax_t bytes,
                        std::chrono::milliseconds limit = std::chrono::seconds(20));

// Interleaved float frames read back from a file written by PulseServer::record.
std::vector<float> read_frames(const std::filesystem::path& file);

}  // namespace koral::test
