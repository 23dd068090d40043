/*
 * Checks how key presses become ShortcutKeys and what those flags then do to the app. The first
 * test covers the gathering of presses on its own. The table tests hand ready-made flags to
 * run_case, which builds a fresh BareApp, lets the case alter it, applies the keys once and passes
 * the app to the case's check, so nothing carries over between cases. Checks read settings and
 * view directly, and use params() and commands() to see what went on to the engine.
 */
#include "ui/keys.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bare_app.hpp"
#include "ui/bands.hpp"

namespace koral {
namespace {

// Cases without a setup count on a fresh BareApp being tuned here. Sums such as S + 300.0 are
// whole hertz, exact in a double, so plain EXPECT_EQ is enough.
constexpr double S = 7024180.0;  // the default receive frequency

// Only the frequency is filled in; the other fields keep their defaults, so station jumps are
// tested on frequency alone.
DecoderSnapshot at(double hz) {
  DecoderSnapshot d;
  d.freq_hz = hz;
  return d;
}

TEST(ShortcutKeys, ComeFromTheFramesPressesWithTheirOwnCtrl) {
  // A Ctrl released before the frame read it still counts through the press it came with.
  const std::vector<KeyPress> chord = {{.key = ShellKey::Up, .ctrl = true}};
  EXPECT_EQ(shortcut_keys_from(chord, false), (ShortcutKeys{.up = true, .ctrl = true}));
  // Plus and Equals both mean zoom_in, a repeated Minus still counts, and F without Ctrl sets no
  // flag. The same presses with Ctrl held keep both zoom flags and gain ctrl_f.
  const std::vector<KeyPress> plain = {{.key = ShellKey::Plus},
                                       {.key = ShellKey::Equals},
                                       {.key = ShellKey::Minus, .repeat = true},
                                       {.key = ShellKey::F}};
  EXPECT_EQ(shortcut_keys_from(plain, false), (ShortcutKeys{.zoom_in = true, .zoom_out = true}));
  EXPECT_EQ(shortcut_keys_from(plain, true),
            (ShortcutKeys{.ctrl = true, .ctrl_f = true, .zoom_in = true, .zoom_out = true}));
  // The held state in the second argument sets ctrl even when the frame brought no press at all.
  EXPECT_EQ(shortcut_keys_from({}, true), (ShortcutKeys{.ctrl = true}));
}

// The setup may be null, but check must be set because run_case calls it unconditionally. The
// initialisers are positional, so a case that needs perseus_running has to spell out decoders and
// centre before it.
struct KeyCase {
  const char* name;
  ShortcutKeys keys;
  std::function<void(test::BareApp&)> setup;
  std::function<void(test::BareApp&)> check;
  std::vector<DecoderSnapshot> decoders = {};
  double centre = 7030000.0;
  bool perseus_running = false;
};

void run_case(const KeyCase& c) {
  SCOPED_TRACE(c.name);
  test::BareApp b;
  // Set before the setup runs, so that a case such as "home" can move the view elsewhere first.
  b.app.view.view_center_hz = S;
  if (c.setup) c.setup(b);
  // 96000 Hz around the default centre of 7030000 gives a range of 6982000 to 7078000 Hz, the
  // upper end being where "page up stops at hi" lands. The view is 600 points wide.
  const FrameInputs frame = FrameInputs::of(96000.0, c.centre, 600.0f);
  // Comes after the setup, so a running Perseus replaces whatever source the setup chose. A case
  // for a Perseus that is stored but not running sets the source itself and leaves the flag false.
  if (c.perseus_running) b.app.settings.source = Source::Perseus;
  apply_shortcut_keys(b.app, c.keys, c.decoders, frame, b.app.engine.last_start_sent,
                      c.perseus_running);
  c.check(b);
}

TEST(KeyTable, FilterWidthWithCtrlArrows) {
  // One step up multiplies the width by 1.12: 650 would become 728 and is held at 700, while the
  // default 300 becomes 336. That last value is written as a float product so that it compares
  // exactly.
  const KeyCase cases[] = {
      {"up at 650 stops at 700", {.up = true, .ctrl = true},
       [](test::BareApp& b) { b.app.settings.filter_bw = 650.0f; },
       [](test::BareApp& b) {
         EXPECT_EQ(b.app.settings.filter_bw, 700.0f);
         EXPECT_EQ(b.params().filter_bw, 700.0f);
         EXPECT_EQ(b.app.settings.rx_hz, S);  // no station jump with Ctrl
       }},
      {"down at 21 stops at 20", {.down = true, .ctrl = true},
       [](test::BareApp& b) { b.app.settings.filter_bw = 21.0f; },
       [](test::BareApp& b) { EXPECT_EQ(b.app.settings.filter_bw, 20.0f); }},
      {"up wins", {.up = true, .down = true, .ctrl = true}, nullptr,
       [](test::BareApp& b) { EXPECT_EQ(b.app.settings.filter_bw, 300.0f * 1.12f); }},
  };
  for (const KeyCase& c : cases) run_case(c);
}

TEST(KeyTable, StationJumpsAndSteps) {
  // Stations 10 Hz either side of S count as the one already tuned, so up passes S + 10 and takes
  // S + 300, the nearest beyond the guard, not S + 900. Down likewise passes S - 10 for S - 400. A
  // later case shows that 15 Hz is still inside the guard.
  const std::vector<DecoderSnapshot> near = {at(S - 400.0), at(S - 10.0), at(S + 10.0),
                                             at(S + 300.0), at(S + 900.0)};
  const KeyCase cases[] = {
      {"up skips the station already tuned",
       {.up = true},
       nullptr,
       [](test::BareApp& b) {
         EXPECT_EQ(b.app.settings.rx_hz, S + 300.0);
         EXPECT_EQ(b.params().rx_hz, S + 300.0);
       },
       near},
      {"down",
       {.down = true},
       nullptr,
       [](test::BareApp& b) { EXPECT_EQ(b.app.settings.rx_hz, S - 400.0); },
       near},
      {"up wins over down",
       {.up = true, .down = true},
       nullptr,
       [](test::BareApp& b) { EXPECT_EQ(b.app.settings.rx_hz, S + 300.0); },
       near},
      {"nothing beyond the guard",
       {.up = true},
       nullptr,
       [](test::BareApp& b) {
         EXPECT_EQ(b.app.settings.rx_hz, S);
         EXPECT_EQ(b.params(), EngineParams{});  // nothing pushed
       },
       {at(S + 15.0)}},
      {"page up",
       {.page_up = true},
       nullptr,
       [](test::BareApp& b) { EXPECT_EQ(b.app.settings.rx_hz, S + 1000.0); }},
      {"page down",
       {.page_down = true},
       nullptr,
       [](test::BareApp& b) { EXPECT_EQ(b.app.settings.rx_hz, S - 1000.0); }},
      {"page up stops at hi",
       {.page_up = true},
       [](test::BareApp& b) { b.app.settings.rx_hz = 7078000.0 - 400.0; },
       [](test::BareApp& b) { EXPECT_EQ(b.app.settings.rx_hz, 7078000.0); }},
      {"page up inside the view leaves the view",
       {.page_up = true},
       nullptr,
       [](test::BareApp& b) { EXPECT_EQ(b.app.view.view_center_hz, S); }},
      {"with follow_rx every step recentres",
       {.page_up = true},
       [](test::BareApp& b) { b.app.settings.follow_rx = true; },
       [](test::BareApp& b) { EXPECT_EQ(b.app.view.view_center_hz, S + 1000.0); }},
  };
  for (const KeyCase& c : cases) run_case(c);
}

TEST(KeyTable, BandKeys) {
  // Gives the centre from the first SetCenter among the app's commands, or nullopt when none was
  // sent, which lets a case check that a refused band change stayed away from the engine.
  const auto centre_sent = [](test::BareApp& b) -> std::optional<double> {
    for (EngineCommand& c : b.commands()) {
      if (auto* set = std::get_if<cmd::SetCenter>(&c)) return set->hz;
    }
    return std::nullopt;
  };
  const KeyCase cases[] = {
      {"ctrl page down below 3.5 MHz asks for 160 m again", {.page_down = true, .ctrl = true},
       [](test::BareApp& b) { b.app.settings.rx_hz = 1850000.0; },
       [&](test::BareApp& b) {
         // The centre goes 0.4 of the 96000 Hz width above the band's start: 1810000 + 38400 =
         // 1848400. The start then lies 38.4 kHz below the centre, inside the 48 kHz half width.
         EXPECT_EQ(centre_sent(b), 1810000.0 + 0.4 * 96000.0);
         EXPECT_EQ(b.app.status_line, "Banda 160 m");
       },
       {}, 1850000.0, true},
      {"ctrl page up at 28 MHz asks for 10 m", {.page_up = true, .ctrl = true},
       [](test::BareApp& b) { b.app.settings.rx_hz = 28500000.0; },
       [&](test::BareApp& b) { EXPECT_EQ(centre_sent(b), 28000000.0 + 0.4 * 96000.0); }, {},
       28500000.0, true},
      {"ctrl page up from 40 m goes to 30 m", {.page_up = true, .ctrl = true}, nullptr,
       [&](test::BareApp& b) { EXPECT_EQ(centre_sent(b), 10100000.0 + 0.4 * 96000.0); }, {},
       7030000.0, true},
      {"a fixed centre", {.page_up = true, .ctrl = true}, nullptr,
       [&](test::BareApp& b) {
         // With a fixed centre the key only explains itself in the status line; neither the
         // engine's centre nor the receive frequency moves.
         EXPECT_EQ(b.app.status_line, BAND_CHANGE_FIXED_CENTRE);
         EXPECT_EQ(centre_sent(b), std::nullopt);
         EXPECT_EQ(b.app.settings.rx_hz, S);
       }},
      {"a played file has a fixed centre too", {.page_down = true, .ctrl = true},
       [](test::BareApp& b) {
         b.app.settings.source = Source::Perseus;
         b.app.playing_file = "/tmp/x.wav";
       },
       [&](test::BareApp& b) { EXPECT_EQ(b.app.status_line, BAND_CHANGE_FIXED_CENTRE); }},
      {"the Perseus stored but not running", {.page_up = true, .ctrl = true},
       [](test::BareApp& b) { b.app.settings.source = Source::Perseus; },
       [&](test::BareApp& b) {
         // Differs from the played-file case just by the empty playing_file: with a file playing,
         // the fixed-centre message takes precedence over this one.
         EXPECT_EQ(b.app.status_line, BAND_CHANGE_PERSEUS_NOT_RUNNING);
         EXPECT_EQ(centre_sent(b), std::nullopt);
         EXPECT_EQ(b.app.settings.lo_hz, 7030000.0);
       }},
      {"end goes to the band's start", {.end = true}, nullptr,
       [](test::BareApp& b) { EXPECT_EQ(b.app.settings.rx_hz, 7000500.0); }},
      {"end between bands does nothing", {.end = true},
       [](test::BareApp& b) { b.app.settings.rx_hz = 7250000.0; },
       [](test::BareApp& b) { EXPECT_EQ(b.app.settings.rx_hz, 7250000.0); }, {}, 7250000.0},
      // Page Up leaves the band; End still goes by where the frame began.
      {"end decides with the frequency before the frame's steps",
       {.page_up = true, .end = true},
       [](test::BareApp& b) { b.app.settings.rx_hz = 7199500.0; },
       [](test::BareApp& b) { EXPECT_EQ(b.app.settings.rx_hz, 7152000.0 + 500.0); }, {},
       7200000.0},
  };
  // In the End case, Page Up takes 7199500 to 7200500, outside the band. End still acts, but the
  // band's start lies below the received range, so it lands 500 Hz above the range's lower edge,
  // 7200000 - 48000 = 7152000.
  for (const KeyCase& c : cases) run_case(c);
}

TEST(KeyTable, ViewKeysAndTheTuneBox) {
  // The pan cases start from 15 Hz per point, so a quarter of the 600 points is 2250 Hz. Zooming
  // out multiplies the scale by 1.5, to 22.5; zooming in from 1.2 stops at 1.0.
  const KeyCase cases[] = {
      {"home",
       {.home = true},
       [](test::BareApp& b) { b.app.view.view_center_hz = 7050000.0; },
       [](test::BareApp& b) { EXPECT_EQ(b.app.view.view_center_hz, S); }},
      {"right wins, by a quarter of the view",
       {.left = true, .right = true},
       nullptr,
       [](test::BareApp& b) { EXPECT_EQ(b.app.view.view_center_hz, S + 600.0 * 15.0 * 0.25); }},
      {"left",
       {.left = true},
       nullptr,
       [](test::BareApp& b) { EXPECT_EQ(b.app.view.view_center_hz, S - 600.0 * 15.0 * 0.25); }},
      {"plus at 1.2 Hz per point",
       {.zoom_in = true},
       [](test::BareApp& b) { b.app.view.view_hz_per_px = 1.2; },
       [](test::BareApp& b) { EXPECT_EQ(b.app.view.view_hz_per_px, 1.0); }},
      {"minus",
       {.zoom_out = true},
       nullptr,
       [](test::BareApp& b) { EXPECT_EQ(b.app.view.view_hz_per_px, 22.5); }},
      {"ctrl f",
       {.ctrl = true, .ctrl_f = true},
       nullptr,
       [](test::BareApp& b) {
         // The box opens already filled with the receive frequency in kHz, without trailing zeros:
         // 7024180 Hz reads 7024.18.
         EXPECT_EQ(b.app.call_windows.tune_text, "7024.18");
         EXPECT_TRUE(b.app.windows.tune_open);
       }},
  };
  for (const KeyCase& c : cases) run_case(c);
}

}  // namespace
}  // namespace koral
