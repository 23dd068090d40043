/*
 * Runs a pulseaudio child process from a generated script and directs the test's audio clients to
 * it. The constructor writes the script, starts the server and then points the environment of the
 * test process into the folder; the destructor stops the server before it puts the old values
 * back. A restart goes through the same stop() and start(), with the same script and socket path.
 * The pacat and pactl children get their addresses from client_env(), and the free functions make,
 * await, read back and measure the sample data.
 */
#include "support/pulse_server.hpp"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "support/scoped_env.hpp"

namespace koral::test {

namespace {

using namespace std::chrono_literals;

// Tells a listening server from a socket file that merely exists: connect() fails on the latter.
bool can_connect(const std::string& socket_path) {
  sockaddr_un address{};
  // sun_path must hold the closing zero too, so a path of exactly its size is refused. With the
  // 108 bytes of Linux the longest path taken has 107 characters.
  if (socket_path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// The old values are read in the initializer list, before the body changes the variables they come
// from.
PulseServer::PulseServer(std::vector<NullSink> sinks)
    : sinks_(std::move(sinks)),
      old_pulse_server_(env_value("PULSE_SERVER")),
      old_runtime_dir_(env_value("XDG_RUNTIME_DIR")),
      old_cookie_(env_value("PULSE_COOKIE")) {
  note_sound_server_started();
  socket_ = (folder_ / "native").string();
  std::ofstream script(folder_ / "server.pa");
  for (const NullSink& s : sinks_) {
    // Without norewinds the monitor of a null sink falls well behind real time.
    script << "load-module module-null-sink sink_name=" << s.name
           << " sink_properties=device.description=" << s.description << " channels=" << s.channels
           << " rate=" << s.rate << " norewinds=1\n";
  }
  // Last, so that a server that accepts connections has loaded every sink.
  script << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket_ << "\n";
  // Closed before start(), so that the buffered lines are in the file when the server reads it.
  script.close();

  start();
  const std::string home = folder_.path().string();
  // Set even when the server did not come up, as the destructor restores all three in either case.
  set_env_value("PULSE_SERVER", "unix:" + socket_);
  set_env_value("XDG_RUNTIME_DIR", home);
  set_env_value("PULSE_COOKIE", (folder_ / "cookie").string());
}

void PulseServer::start() {
  ready_ = false;
  frozen_ = false;
  // A socket left by a server that was ended would keep the next one from listening.
  std::error_code ec;
  std::filesystem::remove(socket_, ec);
  const std::string home = folder_.path().string();
  server_ =
      ChildProcess::spawn({"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--system=false",
                           "-n", "--disallow-exit", "--use-pid-file=false", "--log-target=stderr",
                           "--file=" + (folder_ / "server.pa").string()},
                          {"HOME=" + home, "XDG_RUNTIME_DIR=" + home, "XDG_CONFIG_HOME=" + home},
                          folder_ / "server.log");
  // At most 2000 tries with 10 ms between them, about 20 seconds of sleep. A server that exits
  // early ends the loop at once; in both cases ready_ stays false.
  for (int i = 0; i < 2000 && server_.running(); ++i) {
    if (can_connect(socket_)) {
      ready_ = true;
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
}

PulseServer::~PulseServer() {
  stop();
  set_env_value("PULSE_SERVER", old_pulse_server_);
  set_env_value("XDG_RUNTIME_DIR", old_runtime_dir_);
  set_env_value("PULSE_COOKIE", old_cookie_);
}

std::string PulseServer::log() const { return read_file(folder_ / "server.log"); }

void PulseServer::stop() {
  thaw();  // a stopped process would not end on the request to end
  server_.stop();
}

bool PulseServer::restart() {
  stop();
  start();
  return ready_;
}

void PulseServer::freeze() {
  // The pid is checked because kill() takes 0 as the caller's whole process group, which would
  // stop the test itself.
  if (server_.pid() > 0 && ::kill(server_.pid(), SIGSTOP) == 0) frozen_ = true;
}

void PulseServer::thaw() {
  // Without an earlier successful freeze() no signal is sent, so stop() can call this every time.
  if (frozen_ && server_.pid() > 0) ::kill(server_.pid(), SIGCONT);
  frozen_ = false;
}

std::vector<std::string> PulseServer::client_env() const {
  const std::string home = folder_.path().string();
  return {"HOME=" + home, "XDG_RUNTIME_DIR=" + home, "PULSE_SERVER=unix:" + socket_,
          "PULSE_COOKIE=" + (folder_ / "cookie").string()};
}

ChildProcess PulseServer::play(const NullSink& sink, const std::vector<float>& frames) {
  // The counter gives each clip its own file, clip0.raw, then clip1.raw, so that a clip still
  // playing is not overwritten by the next one.
  const auto file = folder_ / ("clip" + std::to_string(clips_++) + ".raw");
  {
    // The inner block ends the stream's life, which writes out its buffer before pacat opens the
    // file.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(frames.data()),
              static_cast<std::streamsize>(frames.size() * sizeof(float)));
  }
  return ChildProcess::spawn(
      {"pacat", "--playback", "--raw", "--device=" + sink.name, "--format=float32le",
       "--rate=" + std::to_string(sink.rate), "--channels=" + std::to_string(sink.channels),
       "--no-remix", "--no-remap", file.string()},
      client_env(), folder_ / "pacat.log");
}

ChildProcess PulseServer::record(const std::string& source, unsigned channels, unsigned rate,
                                 const std::filesystem::path& file) {
  return ChildProcess::spawn(
      {"pacat", "--record", "--raw", "--device=" + source, "--format=float32le",
       "--rate=" + std::to_string(rate), "--channels=" + std::to_string(channels), "--no-remix",
       "--no-remap", file.string()},
      client_env(), folder_ / "pacat.log");
}

// The short list has one line for each stream, so its newlines are the count. A result of 0 can
// also mean that pactl failed.
std::size_t PulseServer::recording_streams() const {
  const ProgramOutput listed = run_program({"pactl", "list", "short", "source-outputs"},
                                           client_env(), std::chrono::seconds(30));
  if (!listed.status.exited_with(0)) return 0;
  return static_cast<std::size_t>(std::count(listed.out.begin(), listed.out.end(), '\n'));
}

std::vector<float> make_frames(unsigned channels, unsigned rate, double seconds,
                               const std::function<float(unsigned channel, double t)>& value) {
  // A part of a frame is cut off. Half a second at 48000 gives 24000 frames, which for two
  // channels is 48000 floats.
  const auto count = static_cast<std::size_t>(seconds * rate);
  std::vector<float> frames;
  frames.reserve(count * channels);
  for (std::size_t n = 0; n < count; ++n) {
    // Computed from n instead of summed up, so that rounding errors do not grow along the clip.
    const double t = static_cast<double>(n) / rate;
    for (unsigned c = 0; c < channels; ++c) frames.push_back(value(c, t));
  }
  return frames;
}

double tone_amplitude(std::span<const std::complex<float>> samples, double hz, double rate) {
  if (samples.empty()) return 0.0;
  std::complex<double> sum = 0.0;
  for (std::size_t n = 0; n < samples.size(); ++n) {
    // Turning each sample back by the tone's own phase makes that tone stand still, so its terms
    // add up while others turn and cancel. A tone of amplitude 0.5 sums to 0.5 times the sample
    // count, and the division gives 0.5 again.
    const double phase = -2.0 * M_PI * hz * static_cast<double>(n) / rate;
    sum += std::complex<double>(samples[n]) * std::polar(1.0, phase);
  }
  return std::abs(sum) / static_cast<double>(samples.size());
}

bool wait_for_file_size(const std::filesystem::path& file, std::uintmax_t bytes,
                        std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // An error, such as a file not created yet, counts as not there yet and the wait goes on.
    if (!ec && size >= bytes) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

std::vector<float> read_frames(const std::filesystem::path& file) {
  const std::string bytes = read_file(file);
  // The division drops an incomplete value at the end: 10 bytes give 2 floats, and 8 bytes are
  // copied.
  std::vector<float> frames(bytes.size() / sizeof(float));
  std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(float));
  return frames;
}

}  // namespace koral::test
