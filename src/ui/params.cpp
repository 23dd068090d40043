/*
 * Turns the saved settings, the processing switch and screenshot mode into one complete
 * EngineParams value and stores it in the record shared with the engine.
 */
#include "ui/params.hpp"

#include "morse/watch_list.hpp"
#include "ui/app.hpp"

namespace koral {

namespace {
// Takes the place of max_decoders while adaptive_decoders is on; the user's own number stays in
// the settings for when it is switched off.
constexpr std::uint64_t ADAPTIVE_DECODER_LIMIT = 120;
}

EngineParams engine_params_from(const Settings& settings, bool running, bool screenshot_mode) {
  return EngineParams{
      .watch_calls = parse_watch_list(settings.watch_list),
      .rx_hz = settings.rx_hz,
      .band_plan = settings.band_plan,
      .max_decoders =
          settings.adaptive_decoders ? ADAPTIVE_DECODER_LIMIT : settings.max_decoders,
      .filter_bw = settings.filter_bw,
      .pitch = settings.pitch,
      .volume = settings.volume,
      .mute = settings.mute || screenshot_mode,
      .nb = settings.nb,
      .anticlick = settings.anticlick,
      .blind = settings.blind,
      .running = running,
      .cw_only = settings.cw_only,
  };
}

void push_params(App& app) {
  const Settings& s = app.settings;
  const bool running = app.running;
  const bool screenshot_mode = app.screenshot.has_value();
  // The watch list is parsed under the lock, and the old list released there, as the record
  // is rewritten whole.
  app.engine_params.with([&](EngineParams& p) {
    // A value set in the shared record alone is lost here, so a change belongs in the settings
    // first.
    p = engine_params_from(s, running, screenshot_mode);
  });
}

}  // namespace koral
