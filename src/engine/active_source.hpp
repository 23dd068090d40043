// Receiver engine: the running source (demonstration band, played file, sound card or Perseus
// receiver), how a Start opens one, and how a block of samples is taken from a live one.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "demo/demo_band.hpp"
#include "engine/engine_command.hpp"
#include "engine/pacing.hpp"
#include "engine/soundcard.hpp"
#include "perseus/perseus.hpp"
#include "platform/iq_block.hpp"
#include "platform/result.hpp"
#include "wav/wav_reader.hpp"

namespace koral {

struct DemoSource {
  DemoBand band;
  PacingClock clock;
};

struct FileSource {
  WavReader reader;
  PacingClock clock;
  std::vector<InfoEntry> info;  // for the playback clock
  bool paused = false;
  bool looping = false;
  bool iq_swap = false;
};

struct SoundcardSource {
  SoundcardInput input;  // dropping it stops the stream before the channel goes
  StartParams start{};   // what opened it, for opening it again when its stream stops
};

struct PerseusSource {
  IqReceiver iq;
  PerseusDevice device;  // declared last, so it is closed before the channel goes
};

// Dropping a source stops and releases its device or file.
using ActiveSource =
    std::variant<std::monostate, DemoSource, FileSource, SoundcardSource, PerseusSource>;

// A source a Start opened, with what the engine publishes about it.
struct OpenedSource {
  ActiveSource source;
  double sample_rate = 0.0;
  double centre_hz = 0.0;
  std::string description;
  std::optional<FileInfo> file_info;
};

// Opens the source a Start names; a failure is one message for the user. Pacing clocks are
// started by the engine when it takes the source. A sound card whose stream stopped is opened
// again through it on a thread of its own.
using SourceFactory = std::function<Result<OpenedSource>(const StartParams&)>;
Result<OpenedSource> open_source(const StartParams& params);

// The clock of a paced source (demonstration band, file); null for the others.
PacingClock* pacing_clock(ActiveSource& source);
// The channel of a live source (sound card, Perseus); null for the others.
IqReceiver* live_blocks(ActiveSource& source);

// Samples of one loop pass: a hundredth of the rate, at least one.
std::size_t block_length(double sample_rate);

// A live source catches up in bites of a little over this many blocks.
inline constexpr std::size_t LIVE_CATCH_UP_BLOCKS = 20;

// Waits up to `wait` for a block, then appends the blocks already queued until the channel is
// empty or the samples exceed LIVE_CATCH_UP_BLOCKS × n. Nothing when no block came.
std::optional<IqBlock> take_live_block(IqReceiver& blocks, std::size_t n, MonoDuration wait);

}  // namespace koral
