// Receiver engine: the requests that the user interface sends to the engine thread. The sender
// never waits and never gets an answer; every outcome shows in the published engine state.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/source.hpp"
#include "platform/channel.hpp"
#include "wav/wav_info.hpp"

namespace koral {

// What a Start asks for; each source reads only its own fields.
struct StartParams {
  std::string input_device{};  // capture device name, empty = the system default
  std::string file_path{};     // the WAV file to play, UTF-8
  std::string perseus_dll{};   // empty = search for the driver
  double lo_hz = 0.0;          // receiver centre; for a file, the centre when it names none
  std::uint32_t sample_rate = 0;
  float preroll_secs = 0.0f;  // demonstration pre-roll
  std::uint32_t perseus_atten_db = 0;
  std::int32_t perseus_presel = -1;  // -1 automatic, 0..9 a filter, 10 wide band
  bool iq_swap = false;
  bool perseus_preamp = false;
  bool perseus_dither = false;
  Source source = Source::Demo;  // File plays file_path

  bool operator==(const StartParams&) const = default;
};

namespace cmd {

struct Start {
  StartParams params;
};
struct ClearLabels {};
// Seek, Pause, Loop and SwapIq act on a played file only.
struct Seek {
  double fraction = 0.0;  // of the file, 0..1
};
struct Pause {
  bool paused = false;
};
struct Loop {
  bool looping = false;
};
struct SwapIq {
  bool swap = false;
};
struct StartRecording {
  std::string path;  // UTF-8
  std::vector<InfoEntry> info;
};
struct StopRecording {};
struct SetOutputDevice {
  std::string name;  // empty = the system default
};
// The Perseus receiver only.
struct SetCenter {
  double hz = 0.0;
};

}  // namespace cmd

using EngineCommand =
    std::variant<cmd::Start, cmd::ClearLabels, cmd::Seek, cmd::Pause, cmd::Loop, cmd::SwapIq,
                 cmd::StartRecording, cmd::StopRecording, cmd::SetOutputDevice, cmd::SetCenter>;

using CommandSender = Sender<EngineCommand>;
using CommandReceiver = Receiver<EngineCommand>;

}  // namespace koral
