/*
 * Builds the engine's parameters from the settings, the running switch and screenshot mode, and
 * pushes them when the params_changed mark is set. The mark is cleared as the set goes out, so
 * several changes in one frame cost one push.
 */
#include "ui/params.hpp"

#include "morse/watch_list.hpp"
#include "ui/app.hpp"

namespace koral {

namespace {
// Replaces the user's own maximum while adaptive decoding is on: with max_decoders at 20 the
// engine is given 120.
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
  if (!app.engine.params_changed) return;
  app.engine.params_changed = false;
  app.engine.push(engine_params_from(app.settings, app.running, app.screenshot.has_value()));
}

}  // namespace koral
