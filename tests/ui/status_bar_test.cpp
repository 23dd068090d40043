/*
 * Checks the row of pieces the status bar is built from: its texts, colours, separators and the
 * order of its items. The tests change a ready-made engine state and pass it to status_bar_items
 * with the theme's colours, the cursor frequency and the app's message. Pieces are compared as
 * values, so nothing is drawn. Optional items lengthen the row, and the positions used in the
 * tables count the separators as well.
 */
#include "ui/status_bar.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace koral {
namespace {

}  // namespace

// GoogleTest finds this by argument-dependent lookup, which does not look into an unnamed
// namespace nested in koral. That is why the unnamed namespace is closed before it and opened
// again after it.
void PrintTo(const StatusPiece& p, std::ostream* os) {
  if (p.separator) {
    *os << "|";
  } else {
    *os << '"' << p.text << '"';
    // Hexadecimal output stays set on a stream, so it is put back to decimal; otherwise later
    // numbers in the same failure message would be printed in hex.
    if (p.colour) *os << " #" << std::hex << *p.colour << std::dec;
  }
}

namespace {

const StatusColours DARK = status_colours(true);

StatusPiece text(std::string t, std::optional<Colour> colour = std::nullopt) {
  return StatusPiece{.text = std::move(t), .colour = colour};
}
const StatusPiece SEP{.separator = true};

// The base state of the tests: receiving, with sound and without a recording, so no optional item
// is shown. Its 96 kHz around 7030000 Hz give the band 7030 - 48 = 6982 to 7030 + 48 = 7078 kHz.
EngineState receiving_demo() {
  EngineState s = new_engine_state();
  s.status = "In ricezione";
  s.receiving = true;
  s.source_label = "Banda dimostrativa 40 m";
  s.sample_rate = 96000.0;
  s.centre_hz = 7030000.0;
  s.dsp_load = 0.12f;
  s.audio_ok = true;
  return s;
}

TEST(StatusBar, TheWholeRowWithItsColoursAndSeparators) {
  // Items are at even positions and separators at odd ones: status 0, source 2, band 4, decoders
  // 6, load 8 and the last item 10. The positions in the table further down rely on this.
  const std::vector<StatusPiece> expected = {
      text("In ricezione", rgb(90, 210, 110)),
      SEP,
      text("Banda dimostrativa 40 m"),
      SEP,
      text("Banda ricevuta 6 982.000\u20137 078.000 kHz"),
      SEP,
      text("Decoder: 0"),
      SEP,
      text("CPU 12%", rgb(140, 140, 140)),
      SEP,
      text("Rotella: scorri la banda \u00b7 Ctrl+rotella: zoom \u00b7 rotella sulla scala: filtro"),
  };
  EXPECT_EQ(status_bar_items(receiving_demo(), DARK, std::nullopt, ""), expected);

  // Every optional item shown: the audio problem and the recording, each after a separator.
  EngineState s = receiving_demo();
  s.audio_ok = false;
  // The length is rounded and not cut off, so 12.6 s reads as 13 s.
  s.recording = RecordingInfo{.file_name = "IQ_20240305_070809.wav", .seconds = 12.6};
  const std::vector<StatusPiece> all = status_bar_items(s, DARK, std::nullopt, "Banda 40 m");
  // Skips the four items before the load with their separators, 4 * 2 = 8 pieces, which are
  // already covered above.
  const std::vector<StatusPiece> tail(all.begin() + 8, all.end());
  EXPECT_EQ(tail, (std::vector<StatusPiece>{text("CPU 12%", rgb(140, 140, 140)), SEP,
                                            text("Audio non disponibile", rgb(240, 170, 60)), SEP,
                                            text("REC IQ_20240305_070809.wav 13 s", rgb(255, 0, 0)),
                                            SEP, text("Banda 40 m")}));
}

TEST(StatusBar, EachItemAsTheStateSays) {
  // Each case changes one thing in the base state and looks at one piece. The load rows fix two
  // limits: 90 % is still grey and 91 % red, and 0.125, which a float holds exactly, gives 12.5
  // and so 13, where rounding to even would give 12.
  struct Case {
    const char* name;
    std::function<void(EngineState&)> change;
    std::size_t index;  // of the item among the row's pieces, separators included
    StatusPiece expected;
    bool dark = true;
  };
  const Case cases[] = {
      {"an error replaces the status even while receiving",
       [](EngineState& s) { s.error = "Scheda audio di ingresso non trovata"; }, 0,
       text("Errore: Scheda audio di ingresso non trovata", rgb(255, 90, 90))},
      {"not receiving",
       [](EngineState& s) {
         // The status text is shown as it is, and its colour alone tells that nothing is being
         // received.
         s.receiving = false;
         s.status = "In attesa di dati dal ricevitore\u2026";
       },
       0, text("In attesa di dati dal ricevitore\u2026", rgb(240, 170, 60))},
      {"light theme", [](EngineState& s) { s.error = "x"; }, 0, text("Errore: x", rgb(200, 0, 0)),
       false},
      {"light theme receiving", nullptr, 0, text("In ricezione", rgb(0, 130, 0)), false},
      {"three decoders", [](EngineState& s) { s.decoders.resize(3); }, 6, text("Decoder: 3")},
      {"90 % is grey", [](EngineState& s) { s.dsp_load = 0.90f; }, 8,
       text("CPU 90%", rgb(140, 140, 140))},
      {"91 % is red", [](EngineState& s) { s.dsp_load = 0.91f; }, 8,
       text("CPU 91%", rgb(255, 0, 0))},
      {"light load colour", [](EngineState& s) { s.dsp_load = 0.5f; }, 8,
       text("CPU 50%", rgb(160, 160, 160)), false},
      {"half a percent rounds away from zero", [](EngineState& s) { s.dsp_load = 0.125f; }, 8,
       text("CPU 13%", rgb(140, 140, 140))},
      {"the audio's own message",
       [](EngineState& s) {
         s.audio_ok = false;
         // The audio's own message takes the place of the general "Audio non disponibile". The
         // item comes after the load, so it stands at position 10 and moves the last item to 12.
         s.audio_error = "Uscita audio non trovata";
       },
       10, text("Uscita audio non trovata", rgb(240, 170, 60))},
      {"a slice of 192 kHz at 14.1 MHz",
       [](EngineState& s) {
         s.sample_rate = 192000.0;
         s.centre_hz = 14100000.0;
       },
       4, text("Banda ricevuta 14 004.000\u201314 196.000 kHz")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineState s = receiving_demo();
    if (c.change) c.change(s);
    const std::vector<StatusPiece> row =
        status_bar_items(s, status_colours(c.dark), std::nullopt, "");
    // A row that is too short has to stop the test here, as the next line would read past its end.
    ASSERT_LT(c.index, row.size());
    EXPECT_EQ(row[c.index], c.expected);
  }
}

TEST(StatusBar, TheLastItemIsTheCursorThenTheMessageThenTheHint) {
  const EngineState s = receiving_demo();
  // Both a cursor and a message are given, and the cursor wins. The frequency is in kHz with three
  // decimals and a space between thousands, so 7024180 Hz reads 7 024.180.
  EXPECT_EQ(status_bar_items(s, DARK, 7024180.0, "Banda 40 m").back(),
            text("Cursore 7 024.180 kHz"));
  EXPECT_EQ(status_bar_items(s, DARK, std::nullopt, "Banda 40 m").back(), text("Banda 40 m"));
  EXPECT_EQ(status_bar_items(s, DARK, std::nullopt, "").back().text, MOUSE_HINT);
}

}  // namespace
}  // namespace koral
