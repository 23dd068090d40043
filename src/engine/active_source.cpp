/*
 * Turns the parameters of a Start into one running source, and gives the engine uniform access to
 * whichever kind is running. open_source picks an opener by the requested source; the opener moves
 * the device, reader or band into the variant and reports the rate and centre frequency beside it,
 * or passes on the failure message. Afterwards pacing_clock and live_blocks tell paced sources
 * from live ones by returning null for the other sort, and take_live_block drains a live channel
 * in bounded bites sized from block_length.
 */
#include "engine/active_source.hpp"

#include <utility>

#include "platform/path_text.hpp"
#include "platform/saturate.hpp"

namespace koral {

namespace {

Result<OpenedSource> open_demo() {
  return OpenedSource{
      .source = DemoSource{.band = new_demo_band(), .clock = {.rate = double{DEMO_SAMPLE_RATE}}},
      .sample_rate = DEMO_SAMPLE_RATE,
      .centre_hz = DEMO_CENTER_HZ,
      .description = std::string(DEMO_DESCRIPTION),
      .file_info = std::nullopt};
}

Result<OpenedSource> open_soundcard(const StartParams& p) {
  Result<SoundcardInput> opened =
      open_soundcard_input(p.input_device, p.sample_rate, p.lo_hz, p.iq_swap);
  if (!opened) return Failure{opened.error()};
  SoundcardInput& input = opened.value();
  // Read before the input is moved below: .source is initialised first, so reading these members
  // inside the initialiser would read a moved-from object. The rate is the one the opened input
  // reports, not the one requested.
  const double rate = input.sample_rate;
  const double centre = input.center_hz;
  std::string description = input.description;
  return OpenedSource{.source = SoundcardSource{.input = std::move(input), .start = p},
                      .sample_rate = rate,
                      .centre_hz = centre,
                      .description = std::move(description),
                      .file_info = std::nullopt};
}

Result<OpenedSource> open_file(const StartParams& p) {
  const std::optional<std::filesystem::path> path = utf8_to_path(p.file_path);
  if (!path) return Failure{"Impossibile aprire il file: percorso non valido"};
  Result<OpenedWav> opened = open_wav(*path, p.lo_hz, p.iq_swap);
  if (!opened) return Failure{opened.error()};
  OpenedWav& wav = opened.value();
  const double rate = wav.sample_rate;
  // Each move takes a different member of wav, so centre_hz can still be read after the reader has
  // gone.
  return OpenedSource{.source = FileSource{.reader = std::move(wav.reader),
                                           .clock = {.rate = rate},
                                           .info = std::move(wav.info),
                                           .iq_swap = p.iq_swap},
                      .sample_rate = rate,
                      .centre_hz = wav.centre_hz,
                      .description = std::move(wav.description),
                      .file_info = std::move(wav.file_info)};
}

Result<OpenedSource> open_receiver(const StartParams& p) {
  Result<PerseusStart> opened =
      open_perseus(p.perseus_dll, p.sample_rate, p.lo_hz, p.perseus_atten_db, p.perseus_presel,
                   p.iq_swap, p.perseus_preamp, p.perseus_dither);
  if (!opened) return Failure{opened.error()};
  PerseusStart& start = opened.value();
  const double rate = start.sample_rate;
  const double centre = start.center_hz;
  std::string description = std::move(start.description);
  return OpenedSource{
      .source = PerseusSource{.iq = std::move(start.iq), .device = std::move(start.device)},
      .sample_rate = rate,
      .centre_hz = centre,
      .description = std::move(description),
      .file_info = std::nullopt};
}

}  // namespace

Result<OpenedSource> open_source(const StartParams& params) {
  switch (params.source) {
    case Source::Demo:
      return open_demo();
    case Source::Soundcard:
      return open_soundcard(params);
    case Source::File:
      return open_file(params);
    case Source::Perseus:
      return open_receiver(params);
  }
  // Reached only by a value outside the enumerators, which gets the demonstration band.
  return open_demo();
}

// The pointer leads into the variant itself, so it holds only until the source is replaced or
// destroyed.
PacingClock* pacing_clock(ActiveSource& source) {
  if (auto* demo = std::get_if<DemoSource>(&source)) return &demo->clock;
  if (auto* file = std::get_if<FileSource>(&source)) return &file->clock;
  return nullptr;
}

IqReceiver* live_blocks(ActiveSource& source) {
  if (auto* card = std::get_if<SoundcardSource>(&source)) return &card->input.blocks;
  if (auto* receiver = std::get_if<PerseusSource>(&source)) return &receiver->iq;
  return nullptr;
}

std::size_t block_length(double sample_rate) {
  // Below 100 Hz a hundredth would be no sample at all, and a file would seem to end at once.
  return std::max<std::size_t>(saturate_floor<std::size_t>(sample_rate / 100.0), 1);
}

std::optional<IqBlock> take_live_block(IqReceiver& blocks, std::size_t n, MonoDuration wait) {
  IqBlock block;
  // Every status other than item gives nothing, so the caller cannot tell a timeout from another
  // cause.
  if (blocks.recv_for(block, wait) != RecvStatus::item) return std::nullopt;
  const std::size_t limit = LIVE_CATCH_UP_BLOCKS * n;
  IqBlock more;
  // The size is checked before each append, so the result can pass the limit by up to one queued
  // block. With n = 480 the limit is 9600: blocks of 1024 samples stop at ten, 10240 samples.
  while (block.size() <= limit && blocks.try_recv(more) == RecvStatus::item) {
    block.insert(block.end(), more.begin(), more.end());
  }
  return block;
}

}  // namespace koral
