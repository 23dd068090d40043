/*
 * Turns the live settings into the engine's start parameters and starts either the live source or
 * a file.
 */
#include "ui/source_start.hpp"

#include "ui/app.hpp"

namespace koral {

StartParams live_start_params(const Settings& s) {
  return StartParams{
      .input_device = s.input_device,
      .file_path = {},
      .perseus_dll = s.perseus_dll,
      .lo_hz = s.lo_hz,
      .sample_rate = s.sample_rate,
      .preroll_secs = DEMO_PREROLL_SECS,
      .perseus_atten_db = s.perseus_atten_db,
      .perseus_presel = s.perseus_presel,
      .iq_swap = s.iq_swap,
      .perseus_preamp = s.perseus_preamp,
      .perseus_dither = s.perseus_dither,
      .source = s.source == Source::File ? Source::Demo : s.source,
  };
}

void start_live_source(App& app) {
  // While this is set, apply_settings_ok does not restart the source, so going live has to clear
  // it.
  app.playing_file.reset();
  app.view.view_centred = false;
  app.engine.start(live_start_params(app.settings));
}

void play_file(App& app, const std::string& path) {
  app.settings.last_played = path;
  app.playing_file = path;
  app.view.view_centred = false;
  // A file starts from the live parameters too; just the path and the source are replaced.
  StartParams params = live_start_params(app.settings);
  params.file_path = path;
  params.source = Source::File;
  app.engine.start(std::move(params));
}

}  // namespace koral
