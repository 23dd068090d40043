/*
 * Checks what the settings window does apart from drawing: opening, editing, "OK", cancelling, and
 * the texts of its boxes. Opening makes two copies of the live settings, one to edit and one that
 * records how they were. "OK" compares the two to find what the user changed, merges that into the
 * live settings, saves and pushes them, and restarts the source or switches the output if needed.
 * Most "OK" tests are tables of cases run through run_ok, which keeps those steps in order. The
 * remaining tests pass requests to apply_settings_requests or call the functions that fill the
 * boxes.
 */
#include "ui/settings_window.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <variant>

#include "bare_app.hpp"
#include "asking_dialogs.hpp"
#include "scripted_dialogs.hpp"
#include "platform/path_text.hpp"
#include "support/no_sound_server.hpp"
#include "support/scoped_env.hpp"
#include "support/unicode_paths.hpp"

namespace koral {
namespace {

// The receive frequency of fresh settings, and also the one set on changing from a sound card to
// the demonstration band.
constexpr double DEFAULT_RX = 7024180.0;

// What "OK" sent.
struct Sent {
  // Starts and output switches are kept apart because the cases expect them independently: a
  // changed output device must not restart the source.
  std::vector<StartParams> starts;
  std::vector<std::string> outputs;
};

// Splits the commands by kind and drops the other kinds. The order within a kind is kept, the
// order between the two is lost.
Sent sorted(const std::vector<EngineCommand>& commands) {
  Sent s;
  for (const EngineCommand& c : commands) {
    if (const auto* start = std::get_if<cmd::Start>(&c)) s.starts.push_back(start->params);
    if (const auto* out = std::get_if<cmd::SetOutputDevice>(&c)) s.outputs.push_back(out->name);
  }
  return s;
}

struct OkCase {
  const char* name;
  std::function<void(App&)> before;     // the live settings before the window opens
  std::function<void(Settings&)> edit;  // what the user does in the window
  std::function<void(App&)> meanwhile;  // changes elsewhere while the window is open
  // The three functions before this one may be null and are then skipped. This one is called
  // without a test, so each case has to supply it.
  std::function<void(const App&, const Sent&)> check;
};

// Takes one case through a whole life of the window, with a new application each time so that no
// case sees another's settings or commands.
void run_ok(const OkCase& c) {
  SCOPED_TRACE(c.name);
  test::BareApp b;
  // A list that is present, even an empty one, is kept on opening, so the cases do not search the
  // machine for sound devices.
  b.app.settings_dialog.device_lists = DeviceLists{};
  // Has to run before the window opens, since opening records the settings that the edits are
  // later compared with. The same change made afterwards would count as made elsewhere.
  if (c.before) c.before(b.app);
  open_settings_dialog(b.app);
  if (c.edit) c.edit(b.app.settings_dialog.settings_edit);
  // Changes the live settings behind the window's back, so the two copies made on opening are out
  // of date when "OK" comes.
  if (c.meanwhile) c.meanwhile(b.app);
  b.app.engine.engine_params.with(
      [](EngineParams& p) { p.rx_hz = -1.0; });  // only a push clears it

  apply_settings_ok(b.app);

  EXPECT_FALSE(b.app.windows.settings_open);
  // Read back from disk and compared as a whole, so a field that is not stored and loaded
  // correctly fails in each case that changes it.
  EXPECT_EQ(load_settings(b.dir.path()), b.app.settings);  // saved
  const EngineParams p = b.params();
  EXPECT_EQ(p.rx_hz, b.app.settings.rx_hz);  // pushed
  EXPECT_EQ(p.pitch, b.app.settings.pitch);
  c.check(b.app, sorted(b.commands()));
}

TEST(SettingsOk, FieldsThatDoNotDefineTheSourceRestartNothing) {
  const OkCase cases[] = {
      {"nothing changed", nullptr, nullptr, nullptr,
       [](const App& a, const Sent& s) {
         EXPECT_TRUE(s.starts.empty());
         EXPECT_TRUE(s.outputs.empty());
         // Without edits the merge has to give back exactly what was there on opening.
         EXPECT_EQ(a.settings, a.settings_dialog.settings_opened);
       }},
      {"pitch, volume, plan, decoders, operator", nullptr,
       [](Settings& e) {
         e.pitch = 650.0f;
         e.volume = 0.8f;
         e.band_plan = 2;
         e.cw_only = true;
         e.adaptive_decoders = false;
         e.max_decoders = 7;
         e.call = "IK2ABC";
         e.grid = "JN45";
       },
       nullptr,
       [](const App& a, const Sent& s) {
         EXPECT_TRUE(s.starts.empty());
         EXPECT_EQ(a.settings.pitch, 650.0f);
         EXPECT_EQ(a.settings.call, "IK2ABC");
         // The settings changed without a restart still have to reach the running engine, and they
         // do so through these parameters instead of a command.
         const EngineParams p = a.engine.engine_params.copy();
         EXPECT_EQ(p.volume, 0.8f);
         EXPECT_EQ(p.band_plan, 2u);
         EXPECT_TRUE(p.cw_only);
         EXPECT_EQ(p.max_decoders, 7u);
       }},
      {"a new output device is switched", nullptr,
       [](Settings& e) { e.output_device = "Cuffie USB"; }, nullptr,
       [](const App&, const Sent& s) {
         EXPECT_TRUE(s.starts.empty());
         // The switch is a command of its own, so the source keeps running while the sound moves
         // to another device.
         EXPECT_EQ(s.outputs, std::vector<std::string>{"Cuffie USB"});
       }},
      {"back to the default output", [](App& a) { a.settings.output_device = "Cuffie USB"; },
       [](Settings& e) { e.output_device.clear(); }, nullptr,
       [](const App&, const Sent& s) { EXPECT_EQ(s.outputs, std::vector<std::string>{""}); }},
  };
  for (const OkCase& c : cases) run_ok(c);
}

// A restart moves the receive frequency if it is 0.475 of the sample rate or more away from the
// new LO, and the new value is LO + 1000 Hz. At 96 kHz the limit is 45600 Hz, at 48 kHz it is
// 22800 Hz. Changing to the demonstration band follows its own rule and sets the default.
TEST(SettingsOk, SourceFieldsRestartAndRetuneWhenTheSliceNoLongerHoldsTheReceiveFrequency) {
  // A starting point away from the demonstration band with a known receive frequency, so the
  // distances in the cases below can be worked out from 7010000.
  const auto soundcard = [](App& a) {
    a.settings.source = Source::Soundcard;
    a.settings.rx_hz = 7010000.0;
  };
  const OkCase cases[] = {
      {"only the channel order", nullptr, [](Settings& e) { e.iq_swap = true; }, nullptr,
       [](const App& a, const Sent& s) {
         ASSERT_EQ(s.starts.size(), 1u);
         EXPECT_TRUE(s.starts[0].iq_swap);
         EXPECT_EQ(s.starts[0].source, Source::Demo);
         // The swap alone restarts the source but moves neither LO nor rate, so there is no reason
         // to retune.
         EXPECT_EQ(a.settings.rx_hz, DEFAULT_RX);
       }},
      {"sound card to Perseus far away: RX to LO + 1 kHz", soundcard,
       [](Settings& e) {
         e.source = Source::Perseus;
         e.lo_hz = 14030000.0;
       },
       nullptr,
       [](const App& a, const Sent& s) {
         ASSERT_EQ(s.starts.size(), 1u);
         EXPECT_EQ(s.starts[0].source, Source::Perseus);
         EXPECT_EQ(s.starts[0].lo_hz, 14030000.0);
         // The old frequency of 7010000 is about 7 MHz from the new LO, far over the limit, so it
         // becomes 14030000 + 1000.
         EXPECT_EQ(a.settings.rx_hz, 14031000.0);
         EXPECT_EQ(a.engine.engine_params.copy().rx_hz, 14031000.0);
       }},
      {"exactly 0.475 of the rate away still moves", soundcard,
       [](Settings& e) {
         e.source = Source::Perseus;
         // The LO is 7055600, exactly 45600 Hz away, so the limit itself already counts as
         // outside. The result is 7055600 + 1000 = 7056600.
         e.lo_hz = 7010000.0 + 45600.0;
       },
       nullptr, [](const App& a, const Sent&) { EXPECT_EQ(a.settings.rx_hz, 7056600.0); }},
      {"a closer LO leaves RX alone", soundcard,
       [](Settings& e) {
         e.source = Source::Perseus;
         // One hertz less than in the case before, 45599, is inside the limit. The source restarts
         // all the same, because the LO changed.
         e.lo_hz = 7010000.0 + 45599.0;
       },
       nullptr,
       [](const App& a, const Sent& s) {
         ASSERT_EQ(s.starts.size(), 1u);
         EXPECT_EQ(a.settings.rx_hz, 7010000.0);
       }},
      {"the new rate decides: 48 kHz from 96 kHz", soundcard,
       [](Settings& e) {
         // The distance is 30000 Hz. The old rate would allow it, with a limit of 45600, but the
         // new one allows just 22800, so the frequency becomes 7040000 + 1000.
         e.sample_rate = 48000;
         e.lo_hz = 7010000.0 + 30000.0;
       },
       nullptr, [](const App& a, const Sent&) { EXPECT_EQ(a.settings.rx_hz, 7041000.0); }},
      {"sound card to the demonstration band: the default RX", soundcard,
       [](Settings& e) { e.source = Source::Demo; }, nullptr,
       [](const App& a, const Sent& s) {
         ASSERT_EQ(s.starts.size(), 1u);
         EXPECT_EQ(s.starts[0].source, Source::Demo);
         // The LO plays no part here: leaving the sound card for the demonstration band sets this
         // value directly.
         EXPECT_EQ(a.settings.rx_hz, DEFAULT_RX);
       }},
      {"demonstration band with a new LO: restarted, RX stays",
       [](App& a) { a.settings.rx_hz = 7020000.0; }, [](Settings& e) { e.lo_hz = 7040000.0; },
       nullptr,
       [](const App& a, const Sent& s) {
         ASSERT_EQ(s.starts.size(), 1u);
         EXPECT_EQ(s.starts[0].source, Source::Demo);
         EXPECT_EQ(s.starts[0].preroll_secs, 12.0f);
         EXPECT_EQ(a.settings.rx_hz, 7020000.0);
       }},
      {"demonstration band with a new rate", nullptr, [](Settings& e) { e.sample_rate = 192000; },
       nullptr,
       [](const App& a, const Sent& s) {
         ASSERT_EQ(s.starts.size(), 1u);
         EXPECT_EQ(s.starts[0].sample_rate, 192000u);
         EXPECT_EQ(a.settings.rx_hz, DEFAULT_RX);
       }},
      {"Perseus options and library restart", [](App& a) { a.settings.source = Source::Perseus; },
       [](Settings& e) {
         e.perseus_atten_db = 20;
         e.perseus_presel = 6;
         e.perseus_preamp = true;
         e.perseus_dither = true;
         e.perseus_dll = "/opt/perseus/perseususb.dll";
       },
       nullptr,
       [](const App&, const Sent& s) {
         // The five changed options travel together in a single start, not one start each.
         ASSERT_EQ(s.starts.size(), 1u);
         EXPECT_EQ(s.starts[0].perseus_atten_db, 20u);
         EXPECT_EQ(s.starts[0].perseus_presel, 6);
         EXPECT_TRUE(s.starts[0].perseus_preamp && s.starts[0].perseus_dither);
         EXPECT_EQ(s.starts[0].perseus_dll, "/opt/perseus/perseususb.dll");
       }},
      {"a stored File counts as not Demo and starts the demonstration band",
       [](App& a) { a.settings.source = Source::File; }, [](Settings& e) { e.lo_hz = 14030000.0; },
       nullptr,
       [](const App& a, const Sent& s) {
         ASSERT_EQ(s.starts.size(), 1u);
         EXPECT_EQ(s.starts[0].source, Source::Demo);
         EXPECT_EQ(a.settings.rx_hz, 14031000.0);
         EXPECT_EQ(a.settings.source, Source::File);
       }},
      {"while a file plays nothing restarts, but the output switches",
       [](App& a) { a.playing_file = "/tmp/band.wav"; },
       [](Settings& e) {
         e.source = Source::Soundcard;
         e.lo_hz = 14030000.0;
         e.output_device = "Cuffie USB";
       },
       nullptr,
       [](const App& a, const Sent& s) {
         EXPECT_TRUE(s.starts.empty());
         EXPECT_EQ(s.outputs, std::vector<std::string>{"Cuffie USB"});
         EXPECT_EQ(a.playing_file, "/tmp/band.wav");
         // The new LO is about 7 MHz away, but retuning belongs to the restart, and without one
         // the frequency stays.
         EXPECT_EQ(a.settings.rx_hz, DEFAULT_RX);
         EXPECT_EQ(a.settings.source, Source::Soundcard);  // for the next live start
       }},
  };
  for (const OkCase& c : cases) run_ok(c);
}

// Fields the window does not show come from the live settings, and those it does show come from
// its copy. The LO can change in both places: the window's value wins if the user edited it,
// otherwise the live one stays.
TEST(SettingsOk, ChangesMadeElsewhereWhileTheWindowIsOpenAreKept) {
  const OkCase cases[] = {
      {"theme, scale, BLIND, window level, palette, folders and files", nullptr,
       [](Settings& e) { e.pitch = 600.0f; },
       [](App& a) {
         // The window's copy still holds the old values of these fields, so writing it back as a
         // whole would undo them.
         a.settings.dark_mode = false;
         a.settings.rel_scale = true;
         a.settings.blind = true;
         a.settings.always_on_top = true;
         a.settings.brightness = 0.3f;
         a.settings.contrast = 0.8f;
         a.settings.gamma = 2.0f;
         a.settings.rec_folder = "/srv/rec";
         a.settings.last_played = "/srv/rec/a.wav";
         a.settings.last_recorded = "/srv/rec/b.wav";
         a.settings.hz_per_px = 4.0;
       },
       [](const App& a, const Sent& s) {
         EXPECT_TRUE(s.starts.empty());
         EXPECT_FALSE(a.settings.dark_mode);
         EXPECT_TRUE(a.settings.rel_scale);
         EXPECT_TRUE(a.settings.blind);
         // The parameters are pushed after the merge, so a switch made elsewhere reaches the
         // engine with its live value.
         EXPECT_TRUE(a.engine.engine_params.copy().blind);
         EXPECT_TRUE(a.settings.always_on_top);
         EXPECT_EQ(a.settings.brightness, 0.3f);
         EXPECT_EQ(a.settings.contrast, 0.8f);
         EXPECT_EQ(a.settings.gamma, 2.0f);
         EXPECT_EQ(a.settings.rec_folder, "/srv/rec");
         EXPECT_EQ(a.settings.last_played, "/srv/rec/a.wav");
         EXPECT_EQ(a.settings.last_recorded, "/srv/rec/b.wav");
         EXPECT_EQ(a.settings.hz_per_px, 4.0);
         EXPECT_EQ(a.settings.pitch, 600.0f);
       }},
      {"a band change: the new centre and RX stay, nothing restarts",
       [](App& a) { a.settings.source = Source::Perseus; }, [](Settings& e) { e.volume = 0.2f; },
       [](App& a) {
         a.settings.lo_hz = 14038400.0;
         a.settings.rx_hz = 14032580.0;
       },
       [](const App& a, const Sent& s) {
         EXPECT_TRUE(s.starts.empty());
         EXPECT_EQ(a.settings.lo_hz, 14038400.0);
         EXPECT_EQ(a.settings.rx_hz, 14032580.0);
         EXPECT_EQ(a.settings.volume, 0.2f);
       }},
      {"a band change and an LO typed in the window: the window's LO",
       [](App& a) { a.settings.source = Source::Perseus; },
       [](Settings& e) { e.lo_hz = 10130000.0; },
       [](App& a) {
         a.settings.lo_hz = 14038400.0;
         a.settings.rx_hz = 14032580.0;
       },
       [](const App& a, const Sent& s) {
         // Here the LO does differ from the one recorded on opening, so it replaces the band
         // change's. The receive frequency, 14032580, is far outside the new slice and becomes
         // 10130000 + 1000.
         ASSERT_EQ(s.starts.size(), 1u);
         EXPECT_EQ(s.starts[0].lo_hz, 10130000.0);
         EXPECT_EQ(a.settings.rx_hz, 10131000.0);
       }},
      {"the toolbar's switches and the watch list come from the live settings", nullptr,
       [](Settings& e) {
         e.mute = true;  // the window shows none of these; a stale copy must not win
         e.filter_bw = 100.0f;
         e.watch_list = "stale\n";
       },
       [](App& a) {
         a.settings.nb = true;
         a.settings.follow_rx = true;
         a.settings.rx_locked = true;
         a.settings.label_filter = LabelFilter::All;
         a.settings.show599 = false;
         a.settings.anticlick = false;
         a.settings.rx_hz = 7001000.0;
         a.settings.watch_list = "IK2ABC\n";
       },
       [](const App& a, const Sent&) {
         // These two are the defaults of the live settings. The true and the 100 set in the
         // window's copy were dropped.
         EXPECT_FALSE(a.settings.mute);
         EXPECT_EQ(a.settings.filter_bw, 300.0f);
         EXPECT_EQ(a.settings.watch_list, "IK2ABC\n");
         EXPECT_TRUE(a.settings.nb && a.settings.follow_rx && a.settings.rx_locked);
         EXPECT_EQ(a.settings.label_filter, LabelFilter::All);
         EXPECT_FALSE(a.settings.show599 || a.settings.anticlick);
         // The window has no field for the receive frequency, so without a restart the live value
         // stays.
         EXPECT_EQ(a.settings.rx_hz, 7001000.0);
       }},
  };
  for (const OkCase& c : cases) run_ok(c);
}

TEST(SettingsWindow, OpeningCopiesTheSettingsAndReadsTheDevicesOnce) {
  test::BareApp b;
  b.app.settings_dialog.device_lists = DeviceLists{.inputs = {"Line In"}, .outputs = {"Speakers"}};
  b.app.settings_dialog.settings_edit.call = "left over from a cancelled edit";
  b.app.settings.call = "IK2ABC";
  open_settings_dialog(b.app);
  EXPECT_TRUE(b.app.windows.settings_open);
  // Both copies equal the live settings as a whole, so nothing of an earlier, cancelled edit is
  // left.
  EXPECT_EQ(b.app.settings_dialog.settings_edit, b.app.settings);
  EXPECT_EQ(b.app.settings_dialog.settings_opened, b.app.settings);
  // The lists were there before opening, so they are not read again; a new search takes the
  // refresh request.
  EXPECT_EQ(b.app.settings_dialog.device_lists->inputs,
            std::vector<std::string>{"Line In"});  // kept
}

TEST(SettingsWindow, OpeningItAgainWhileItIsOpenKeepsItsEditsAndBringsItForward) {
  test::BareApp b;
  b.app.settings_dialog.device_lists = DeviceLists{};
  open_settings_dialog(b.app);
  EXPECT_FALSE(b.app.windows.settings_to_front);  // a window that opens comes to the front anyway
  b.app.settings_dialog.settings_edit.pitch = 800.0f;
  b.app.settings.call = "IK2ABC";  // changed meanwhile, elsewhere
  open_settings_dialog(b.app);
  EXPECT_EQ(b.app.settings_dialog.settings_edit.pitch, 800.0f);
  // The second opening makes no new copies, so the call changed meanwhile is not seen. New copies
  // would also have thrown away the pitch of 800.
  EXPECT_EQ(b.app.settings_dialog.settings_edit.call, "");
  EXPECT_EQ(b.app.settings_dialog.settings_opened.call, "");
  EXPECT_TRUE(b.app.windows.settings_to_front);
}

TEST(SettingsWindow, CloseCancelRefreshAndOk) {
  // Declared before the application and so destroyed after it, which keeps the sound server hidden
  // for as long as the application and its device search exist.
  test::NoSoundServer no_sound;
  test::BareApp b;
  b.app.settings_dialog.device_lists = DeviceLists{.inputs = {"Line In"}, .outputs = {"Speakers"}};
  open_settings_dialog(b.app);
  b.app.settings_dialog.settings_edit.pitch = 800.0f;

  apply_settings_requests(b.app, {.refresh = true});
  EXPECT_TRUE(b.app.windows.settings_open);
  // Read again off the GUI thread, the lists come a little later: no sound server, no device.
  for (int frame = 0; frame < 3000 && b.app.settings_dialog.device_search.running(); ++frame) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    take_found_devices(b.app.settings_dialog);
  }
  // "Line In" is gone, so the new result replaced the old list and was not added to it.
  EXPECT_TRUE(b.app.settings_dialog.device_lists->inputs.empty());

  apply_settings_requests(b.app, {.cancel = true});
  EXPECT_FALSE(b.app.windows.settings_open);
  // 500 is the pitch of fresh settings: the edited 800 stayed in the copy.
  EXPECT_EQ(b.app.settings.pitch, 500.0f);

  open_settings_dialog(b.app);
  EXPECT_EQ(b.app.settings_dialog.settings_edit.pitch, 500.0f);  // the edits were discarded
  b.app.settings_dialog.settings_edit.pitch = 800.0f;
  // Closing without "OK" discards the edits just as the cancel button does.
  apply_settings_requests(b.app, {.open = false});
  EXPECT_FALSE(b.app.windows.settings_open);
  EXPECT_EQ(b.app.settings.pitch, 500.0f);
  // Refreshing, cancelling and closing have all happened by now, and none of them wrote a settings
  // file. Only "OK" saves.
  EXPECT_FALSE(std::filesystem::exists(b.dir / "settings.json"));

  // "OK" in the frame in which the window was closed still applies.
  open_settings_dialog(b.app);
  b.app.settings_dialog.settings_edit.pitch = 800.0f;
  // Both requests come in one frame, so "OK" has to be looked at in spite of open being false, or
  // the edit would be lost.
  apply_settings_requests(b.app, {.open = false, .ok = true});
  EXPECT_FALSE(b.app.windows.settings_open);
  EXPECT_EQ(b.app.settings.pitch, 800.0f);
  EXPECT_EQ(load_settings(b.dir.path()).pitch, 800.0f);
}

// 125 and 250 kHz belong to the Perseus list alone, and 48, 96 and 192 kHz to both. A rate missing
// from the list of the chosen source becomes 96000, so 250000 survives with Perseus but not with
// the sound card, and 44100 survives with neither.
TEST(SettingsWindow, TheRateListFollowsTheSourceAndAStrayRateBecomes96kHz) {
  struct Case {
    Source source;
    std::uint32_t rate;
    std::uint32_t kept;
  };
  const Case cases[] = {
      {Source::Soundcard, 250000, 96000}, {Source::Soundcard, 192000, 192000},
      {Source::Perseus, 250000, 250000},  {Source::Perseus, 125000, 125000},
      {Source::Demo, 125000, 96000},      {Source::File, 44100, 96000},
      {Source::Perseus, 44100, 96000},    {Source::Demo, 48000, 48000},
  };
  for (const Case& c : cases) {
    Settings e;
    e.source = c.source;
    e.sample_rate = c.rate;
    // Corrects the edited settings in place. Without it a change of source could leave a rate that
    // the new list does not offer.
    keep_rate_in_list(e);
    EXPECT_EQ(e.sample_rate, c.kept) << c.rate;
  }
  // The second argument chooses the longer list of five rates; false gives the three common ones.
  const ComboContents<std::uint32_t> perseus = rate_combo(125000, true);
  EXPECT_EQ(perseus.closed, "125 kHz");
  std::vector<std::string> texts;
  for (const auto& i : perseus.items) texts.push_back(i.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"48 kHz", "96 kHz", "125 kHz", "192 kHz", "250 kHz"}));
  EXPECT_EQ(rate_combo(96000, false).items.size(), 3u);
  EXPECT_EQ(rate_combo(96000, false).items.back(), (ComboItem<std::uint32_t>{"192 kHz", 192000}));
}

TEST(SettingsWindow, PreselectorAttenuatorAndBandPlanTexts) {
  const ComboContents<std::int32_t> presel = preselector_combo(-1);
  EXPECT_EQ(presel.closed, "Automatico");
  // Twelve entries are the automatic choice, ten filters and the wide band. Since the automatic
  // one has the value -1, an entry's value is its position less one: position 7 holds filter 6.
  ASSERT_EQ(presel.items.size(), 12u);
  EXPECT_EQ(presel.items[0], (ComboItem<std::int32_t>{"Automatico", -1}));
  EXPECT_EQ(presel.items[1], (ComboItem<std::int32_t>{"Filtro 0.0\u20131.7 MHz", 0}));
  EXPECT_EQ(presel.items[7], (ComboItem<std::int32_t>{"Filtro 8.4\u201312.0 MHz", 6}));
  EXPECT_EQ(presel.items[10], (ComboItem<std::int32_t>{"Filtro 24.0\u201332.0 MHz", 9}));
  EXPECT_EQ(presel.items[11], (ComboItem<std::int32_t>{"Banda larga (nessun filtro)", 10}));
  struct Closed {
    std::int32_t value;
    const char* text;
  };
  // A stored number outside the list shows the nearest filter, so 42 shows filter 9 and -7 shows
  // filter 0. The wide band, 10, and the automatic choice, -1, have their own texts and are not
  // treated as out of range.
  for (const Closed& c :
       {Closed{10, "Banda larga (nessun filtro)"}, Closed{3, "Filtro 3.0\u20134.2 MHz"},
        Closed{42, "Filtro 24.0\u201332.0 MHz"}, Closed{-7, "Filtro 0.0\u20131.7 MHz"}}) {
    EXPECT_EQ(preselector_combo(c.value).closed, c.text) << c.value;
  }

  const ComboContents<std::uint32_t> atten = attenuator_combo(20);
  EXPECT_EQ(atten.closed, "20 dB");
  ASSERT_EQ(atten.items.size(), 4u);
  EXPECT_EQ(atten.items[3], (ComboItem<std::uint32_t>{"30 dB", 30}));

  EXPECT_EQ(band_plan_combo(0).closed, "IARU Regione 1");
  EXPECT_EQ(band_plan_combo(1).closed, "IARU Regione 2");
  // A number past the end of the three plans shows the last one.
  EXPECT_EQ(band_plan_combo(7).closed, "IARU Regione 3");
  EXPECT_EQ(band_plan_combo(0).items.size(), 3u);
}

TEST(SettingsWindow, DeviceBoxesOfferTheDefaultFirst) {
  const ComboContents<std::string> none = device_combo("", {}, DEFAULT_INPUT);
  EXPECT_EQ(none.closed, "Predefinito");
  ASSERT_EQ(none.items.size(), 1u);
  EXPECT_EQ(none.items[0], (ComboItem<std::string>{"Predefinito", ""}));
  // The default entry is worded separately for input and output, because the Italian word agrees
  // in gender with the box it stands in.
  EXPECT_EQ(device_combo("", {}, DEFAULT_OUTPUT).items[0].text, "Predefinita");

  const ComboContents<std::string> two =
      device_combo("Gone", {"Line In", "Monitor of Speakers"}, DEFAULT_OUTPUT);
  EXPECT_EQ(two.closed, "Gone");  // a name no device has any longer is shown as stored
  // The default and the two present devices make three. The stored name "Gone" appears on the
  // closed box but cannot be chosen again from the list.
  ASSERT_EQ(two.items.size(), 3u);
  EXPECT_EQ(two.items[2], (ComboItem<std::string>{"Monitor of Speakers", "Monitor of Speakers"}));
}

TEST(SettingsWindow, LibraryRowAndHelpTexts) {
  // No path is stored here, so the row shows what the search found. The button that goes back to
  // the automatic choice is left out, as that choice is already in force.
  const LibraryRow found = library_row("", std::filesystem::path("/opt/sdr/perseususb.dll"));
  EXPECT_EQ(found.text, "automatica: /opt/sdr/perseususb.dll");
  EXPECT_FALSE(found.automatic_button);
  EXPECT_EQ(library_row("", std::nullopt).text, "automatica: non trovata");
  // A stored path is shown as it is, whether or not a library was found, and brings the button
  // that clears it.
  const LibraryRow chosen = library_row("D:\\Perseus\\perseususb.dll", std::nullopt);
  EXPECT_EQ(chosen.text, "D:\\Perseus\\perseususb.dll");
  EXPECT_TRUE(chosen.automatic_button);

  EXPECT_EQ(lo_label(true), "Frequenza centrale, Hz");
  EXPECT_EQ(lo_label(false), "Frequenza LO, Hz");
  EXPECT_TRUE(radio_help_text(true).starts_with("Usa la perseususb.dll a 64 bit"));
  EXPECT_TRUE(radio_help_text(false).starts_with("La cascata mostra tutta la banda"));
}

TEST(SettingsWindow, BrowsingForTheLibrary) {
  test::BareApp b;
  auto dialogs = std::make_shared<test::ScriptedDialogs>();
  b.app.dialogs = dialogs;
  b.app.settings_dialog.settings_edit.perseus_dll = "/old/perseususb.dll";
  // The answers are used in this order, one for each browse request below: two that choose
  // nothing, one path that is not Unicode text, and one that is.
  dialogs->answers = {
      {.outcome = DialogOutcome::Cancelled},
      {.outcome = DialogOutcome::Unavailable},
      {.outcome = DialogOutcome::Chosen,
       .path = test::path_not_unicode("/mnt/citt", "/perseususb.dll")},
      {.outcome = DialogOutcome::Chosen, .path = test::utf8_path("/opt/città/perseususb.dll")},
  };
  // A cancelled dialog and one that could not be shown are treated alike: the path stays and no
  // message appears.
  for (int i = 0; i < 2; ++i) {
    apply_settings_requests(b.app, {.browse_dll = true});
    EXPECT_EQ(b.app.settings_dialog.settings_edit.perseus_dll, "/old/perseususb.dll");
    EXPECT_EQ(b.app.status_line, "");
  }
  apply_settings_requests(b.app, {.browse_dll = true});
  EXPECT_EQ(b.app.settings_dialog.settings_edit.perseus_dll, "/old/perseususb.dll");
  // Kept as text, the path would name a different file, so it is refused with a message and the
  // old library stays in the edit.
  EXPECT_EQ(b.app.status_line, PATH_NOT_UTF8);
  apply_settings_requests(b.app, {.browse_dll = true});
  EXPECT_EQ(b.app.settings_dialog.settings_edit.perseus_dll, "/opt/città/perseususb.dll");
  EXPECT_EQ(b.app.settings.perseus_dll, "");  // the edit copy only, until "OK"

  // Each of the four requests reached the dialogs, including the one reported as unavailable.
  ASSERT_EQ(dialogs->filters.size(), 4u);
  EXPECT_EQ(dialogs->filters[0].name, "perseususb.dll");
  EXPECT_EQ(dialogs->filters[0].extensions, std::vector<std::string>{"dll"});
}

TEST(SettingsWindow, TheLibrarysDialogStartsInTheFolderOfTheLibraryChosen) {
  test::BareApp b;
  auto dialogs = std::make_shared<test::AskingDialogs>();
  b.app.dialogs = dialogs;
  const std::filesystem::path folder = b.dir / "SDR Console" / "Perseus";
  std::filesystem::create_directories(folder);
  b.app.settings_dialog.settings_edit.perseus_dll = path_to_utf8(folder / "perseususb.dll");
  // No answers are scripted, so both dialogs count as cancelled. The test is about the folder they
  // were asked to start in.
  apply_settings_requests(b.app, {.browse_dll = true});
  // Neither the file nor its folder "gone" exists, so the start folder has to be looked for one
  // level further up.
  b.app.settings_dialog.settings_edit.perseus_dll = path_to_utf8(b.dir / "gone" / "perseususb.dll");
  apply_settings_requests(b.app, {.browse_dll = true});
  ASSERT_EQ(dialogs->asked.size(), 2u);
  EXPECT_EQ(dialogs->asked[0].start_folder, folder);
  EXPECT_EQ(dialogs->asked[1].start_folder, b.dir.path());  // its folder is gone: the nearest
}

TEST(SettingsWindow, WithoutADisplayTheSystemsDialogIsUnavailableAndNothingChanges) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows program always has its desktop: there is no run without a display";
#endif
  // Both variables have to be cleared, since either one alone could still lead to a display,
  // through X11 or through Wayland. They are restored when the test ends.
  test::ScopedEnv no_display("DISPLAY", std::nullopt);
  test::ScopedEnv no_wayland("WAYLAND_DISPLAY", std::nullopt);
  test::BareApp b;
  b.app.dialogs = native_file_dialogs();
  EXPECT_EQ(b.app.dialogs->open_file({"perseususb.dll", {"dll"}}, std::nullopt).outcome,
            DialogOutcome::Unavailable);
  b.app.settings_dialog.settings_edit.perseus_dll = "/old/perseususb.dll";
  // The same result now goes through the window's request, which has to leave the edit and the
  // status line as they were.
  apply_settings_requests(b.app, {.browse_dll = true});
  EXPECT_EQ(b.app.settings_dialog.settings_edit.perseus_dll, "/old/perseususb.dll");
  EXPECT_EQ(b.app.status_line, "");
}

}  // namespace
}  // namespace koral
