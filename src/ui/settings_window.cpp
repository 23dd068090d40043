/*
 * Holds the logic behind the settings window, with no drawing in it: opening, the contents of the
 * combo boxes, and carrying out what was asked. Opening clones the live settings twice; the window
 * edits one clone and the other stays as the reference that tells which fields were changed. The
 * requests gathered in a frame go through apply_settings_requests, which browses, searches, closes
 * or applies. Applying builds the new live settings first, since the source restart, the output
 * switch and the save after it all read them.
 */
#include "ui/settings_window.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/soundcard.hpp"
#include "perseus/perseus.hpp"
#include "platform/path_text.hpp"
#include "ui/app.hpp"
#include "ui/params.hpp"
#include "ui/source_start.hpp"

namespace koral {

namespace {

constexpr std::string_view PRESELECTOR_AUTOMATIC = "Automatico";
constexpr std::string_view PRESELECTOR_WIDE = "Banda larga (nessun filtro)";
constexpr std::array<std::string_view, 3> BAND_PLANS{"IARU Regione 1", "IARU Regione 2",
                                                     "IARU Regione 3"};
constexpr std::string_view HELP_PERSEUS =
    "Usa la perseususb.dll a 64 bit e i file .sbs installati con SDR Console V3. Chiudi SDR "
    "Console prima di avviare: il Perseus si usa da un programma alla volta. Si cambia banda "
    "con il menu Banda o Ctrl+PgSu/PgGi\u00f9.";
constexpr std::string_view HELP_SOUNDCARD =
    "La cascata mostra tutta la banda che arriva dalla scheda audio (fino a 192 kHz) e si pu\u00f2 "
    "scorrere liberamente senza cambiare la ricezione.";

constexpr std::array<std::uint32_t, 3> RATES{48000, 96000, 192000};
constexpr std::array<std::uint32_t, 5> PERSEUS_RATES{48000, 96000, 125000, 192000, 250000};
// Stands in both rate lists, so the replacement is valid whichever source is chosen.
constexpr std::uint32_t FALLBACK_RATE = 96000;
constexpr std::array<std::uint32_t, 4> ATTENUATOR_STEPS{0, 10, 20, 30};

// At 96000 this gives 45600 Hz on either side of the LO, a little inside the half rate of 48000.
constexpr double RETUNE_SHARE_OF_RATE = 0.5 * 0.95;  // RX beyond this from the LO is moved
constexpr double RETUNE_ABOVE_LO_HZ = 1000.0;

// Whole division drops the remainder, which costs nothing for the rates listed above: 125000 gives
// "125 kHz".
std::string khz_text(std::uint32_t hz) { return std::to_string(hz / 1000) + " kHz"; }

std::string filter_text(const PreselectorFilter& f) {
  char text[64];
  std::snprintf(text, sizeof text, "Filtro %.1f\u2013%.1f MHz", f.lowest_hz / 1e6,
                f.highest_hz / 1e6);
  return text;
}

// Covers the settings that live_start_params hands to the engine. A field added there belongs here
// too, or "OK" would save it without restarting the source. The output device is left out because
// it has a command of its own.
bool source_fields_differ(const Settings& a, const Settings& b) {
  return a.source != b.source || a.input_device != b.input_device ||
         a.sample_rate != b.sample_rate || a.lo_hz != b.lo_hz || a.iq_swap != b.iq_swap ||
         a.perseus_dll != b.perseus_dll || a.perseus_atten_db != b.perseus_atten_db ||
         a.perseus_preamp != b.perseus_preamp || a.perseus_dither != b.perseus_dither ||
         a.perseus_presel != b.perseus_presel;
}

}  // namespace

void search_devices(SettingsDialog& dialog) {
  // A sound server that does not answer must not stop the frames: the lists are gathered on a
  // thread of their own (or here, when no thread can be had).
  if (!dialog.device_search.start(&list_audio_devices)) dialog.device_lists = list_audio_devices();
}

void take_found_devices(SettingsDialog& dialog) {
  // With no result yet the old lists stay, so the window goes on showing the previous names during
  // a refresh.
  if (std::optional<DeviceLists> found = dialog.device_search.take()) {
    dialog.device_lists = std::move(*found);
  }
}

void open_settings_dialog(App& app) {
  // Open already: the edits so far stay, and the window comes to the front.
  if (app.windows.settings_open) {
    app.windows.settings_to_front = true;
    return;
  }
  // Both clones must come from the same moment: a field that differs between them counts as
  // changed by the user.
  app.settings_dialog.settings_edit = clone_settings(app.settings);
  app.settings_dialog.settings_opened = clone_settings(app.settings);
  // Clears the outer optional, so that this opening searches afresh.
  app.settings_dialog.perseus_dll_found.reset();
  // The lists outlive the window: a later opening reuses them, and a search still running is not
  // started twice.
  if (!app.settings_dialog.device_lists && !app.settings_dialog.device_search.running())
    search_devices(app.settings_dialog);
  app.windows.settings_open = true;
}

const std::optional<std::filesystem::path>& found_perseus_dll(SettingsDialog& dialog) {
  // The outer optional tells whether the search ran, the inner one whether it found a file. A
  // failed search is therefore remembered too and not repeated on the next frame.
  if (!dialog.perseus_dll_found) dialog.perseus_dll_found = find_perseus_dll();
  return *dialog.perseus_dll_found;
}

std::span<const std::uint32_t> sample_rates(bool perseus) {
  if (perseus) return PERSEUS_RATES;
  return RATES;
}

void keep_rate_in_list(Settings& edit) {
  // 125000 is kept for the Perseus but becomes 96000 for the sound card; 192000 is in both lists
  // and stays.
  const std::span<const std::uint32_t> rates = sample_rates(edit.source == Source::Perseus);
  if (std::find(rates.begin(), rates.end(), edit.sample_rate) == rates.end()) {
    edit.sample_rate = FALLBACK_RATE;
  }
}

ComboContents<std::uint32_t> rate_combo(std::uint32_t sample_rate, bool perseus) {
  // The closed text comes from the value itself, not from the list, so a value the list lacks is
  // still shown as it is.
  ComboContents<std::uint32_t> c{.closed = khz_text(sample_rate)};
  for (std::uint32_t rate : sample_rates(perseus)) c.items.push_back({khz_text(rate), rate});
  return c;
}

ComboContents<std::uint32_t> attenuator_combo(std::uint32_t atten_db) {
  ComboContents<std::uint32_t> c{.closed = std::to_string(atten_db) + " dB"};
  for (std::uint32_t db : ATTENUATOR_STEPS) c.items.push_back({std::to_string(db) + " dB", db});
  return c;
}

ComboContents<std::int32_t> preselector_combo(std::int32_t presel) {
  ComboContents<std::int32_t> c;
  if (presel == AUTOMATIC_PRESELECTOR) {
    c.closed = PRESELECTOR_AUTOMATIC;
  } else if (presel == WIDE_BAND_FILTER) {
    c.closed = PRESELECTOR_WIDE;
  } else {
    // Clamped before indexing: a number past 9 that is neither of the two special values shows
    // filter 9, while the setting itself stays unchanged.
    c.closed = filter_text(PRESELECTOR_FILTERS[std::clamp(presel, 0, 9)]);
  }
  c.items.push_back({std::string(PRESELECTOR_AUTOMATIC), AUTOMATIC_PRESELECTOR});
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(PRESELECTOR_FILTERS.size()); ++i) {
    // The value stored is the filter's index, the same number that picks the closed text above.
    c.items.push_back({filter_text(PRESELECTOR_FILTERS[i]), i});
  }
  c.items.push_back({std::string(PRESELECTOR_WIDE), WIDE_BAND_FILTER});
  return c;
}

ComboContents<std::uint64_t> band_plan_combo(std::uint64_t band_plan) {
  ComboContents<std::uint64_t> c{
      .closed = std::string(BAND_PLANS[std::min<std::uint64_t>(band_plan, 2)])};
  // The value is the position in BAND_PLANS; a stored 7 shows the last plan when closed, but
  // matches no item.
  for (std::uint64_t i = 0; i < BAND_PLANS.size(); ++i) {
    c.items.push_back({std::string(BAND_PLANS[i]), i});
  }
  return c;
}

ComboContents<std::string> device_combo(const std::string& current,
                                        const std::vector<std::string>& names,
                                        std::string_view default_text) {
  // A stored device missing from the names is still shown closed, though no item is then marked as
  // selected.
  ComboContents<std::string> c{.closed = current.empty() ? std::string(default_text) : current};
  c.items.reserve(names.size() + 1);
  // Choosing the default stores the empty name, which is what the closed text tests for.
  c.items.push_back({std::string(default_text), std::string()});
  for (const std::string& name : names) c.items.push_back({name, name});
  return c;
}

LibraryRow library_row(const std::string& perseus_dll,
                       const std::optional<std::filesystem::path>& found) {
  // A chosen path wins over the found one, and only then is there something for the "Automatica"
  // button to undo.
  if (!perseus_dll.empty()) return LibraryRow{.text = perseus_dll, .automatic_button = true};
  return LibraryRow{.text = "automatica: " + (found ? path_to_utf8(*found) : "non trovata")};
}

// The drawing code passes data() of this view to ImGui, which reads up to a zero, so it must cover
// a whole string literal.
std::string_view lo_label(bool perseus) {
  return perseus ? "Frequenza centrale, Hz" : "Frequenza LO, Hz";
}

std::string_view radio_help_text(bool perseus) { return perseus ? HELP_PERSEUS : HELP_SOUNDCARD; }

void browse_perseus_dll(App& app) {
  // In the folder of the library the row shows: the chosen one, else the one found.
  const std::string& chosen_dll = app.settings_dialog.settings_edit.perseus_dll;
  const std::optional<std::filesystem::path> current =
      chosen_dll.empty() ? found_perseus_dll(app.settings_dialog) : utf8_to_path(chosen_dll);
  const std::optional<std::filesystem::path> start =
      current ? nearest_existing_folder(current->parent_path()) : std::nullopt;
  const DialogResult chosen =
      app.dialogs->open_file(FileFilter{.name = "perseususb.dll", .extensions = {"dll"}}, start);
  if (chosen.outcome != DialogOutcome::Chosen) return;
  // Goes into the edit copy alone: the library takes effect with "OK" and is dropped by "Annulla".
  if (std::optional<std::string> text = chosen_path_text(chosen.path, app.status_line)) {
    app.settings_dialog.settings_edit.perseus_dll = std::move(*text);
  }
}

void apply_settings_requests(App& app, const SettingsRequests& r) {
  if (r.browse_dll) browse_perseus_dll(app);
  if (r.refresh) search_devices(app.settings_dialog);
  // Cancelling needs no undo, because the edits live in a copy that the next opening overwrites.
  if (!r.open || r.cancel) app.windows.settings_open = false;
  if (r.ok) apply_settings_ok(app);
}

void apply_settings_ok(App& app) {
  // Kept whole because app.settings is replaced below, while the comparisons after that still need
  // the former values.
  const Settings old = app.settings;
  Settings next = old;
  // Only what the window changed: a theme switch or a band change made meanwhile stays.
  apply_changed_fields(next, app.settings_dialog.settings_opened,
                       app.settings_dialog.settings_edit);
  // Changed outside the window while it is open.
  next.rx_hz = old.rx_hz;
  next.filter_bw = old.filter_bw;
  next.label_filter = old.label_filter;
  next.show599 = old.show599;
  next.mute = old.mute;
  next.nb = old.nb;
  next.anticlick = old.anticlick;
  next.rx_locked = old.rx_locked;
  next.follow_rx = old.follow_rx;
  next.watch_list = old.watch_list;
  app.settings = std::move(next);
  Settings& s = app.settings;

  // While a file plays the new source fields are stored but not started; the next live start reads
  // them.
  if (source_fields_differ(old, s) && !app.playing_file) {
    if (s.source != Source::Demo) {
      // With the LO at 7020000 and a rate of 48000 the limit is 22800 Hz: a receive frequency of
      // 7043000 lies 23000 away and moves to 7021000.
      if (std::fabs(s.rx_hz - s.lo_hz) >=
          static_cast<double>(s.sample_rate) * RETUNE_SHARE_OF_RATE) {
        s.rx_hz = s.lo_hz + RETUNE_ABOVE_LO_HZ;
      }
    } else if (old.source != Source::Demo) {
      // Coming from another source, the demo starts at the default receive frequency; a change
      // made while already on the demo leaves the tuning alone.
      s.rx_hz = Settings{}.rx_hz;
    }
    // Reads app.settings, so the new values must be in place by now.
    start_live_source(app);
  }
  // Outside the block above, so the output also switches while a file plays.
  if (old.output_device != s.output_device) {
    app.engine.send(cmd::SetOutputDevice{s.output_device});
  }
  app.engine.params_changed = true;
  // Saved after the retuning, so that the file holds the moved frequency.
  save_settings_now(app);
  app.windows.settings_open = false;
}

}  // namespace koral
