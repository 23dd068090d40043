/*
 * Tests the row of pieces the status bar draws: their text, colours and order, which of several
 * candidates takes the last place, and what is cut when the row is too wide. Most tests start from
 * one demo engine state, change a few fields and pass it through a frame copy to the row builder.
 * The fitting test then shortens such rows in place, measuring text with a fake fixed-width font,
 * so its expected cuts can be worked out by hand. The freshness test passes its own times, so
 * nothing waits.
 */
#include "ui/status_bar.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace koral {
namespace {

}  // namespace

// GoogleTest finds this by the namespace of its argument, so it stands in koral itself: inside the
// unnamed namespace that lookup would miss it, and a failed comparison would not be printed in
// this form.
void PrintTo(const StatusPiece& p, std::ostream* os) {
  if (p.separator) {
    *os << "|";
  } else {
    *os << '"' << p.text << '"';
    // std::hex stays set on the stream, so decimal is restored before anything else is printed to
    // it.
    if (p.colour) *os << " #" << std::hex << *p.colour << std::dec;
  }
}

namespace {

const StatusColours DARK = status_colours(true);

StatusPiece text(std::string t, std::optional<Colour> colour = std::nullopt) {
  return StatusPiece{.text = std::move(t), .colour = colour};
}
const StatusPiece SEP{.separator = true};

// The common starting state. Tests change their own copy, and several expected texts follow from
// these numbers, so a new rate or centre here changes them too.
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

// The row as the frame lays it out: from its copy of the engine's state.
StatusRow row_of(const EngineState& s, const StatusColours& colours, std::optional<double> hover,
                 const StatusMessage& message) {
  // Going through copy_frame_inputs means a field the copy leaves out also shows up as a failure
  // here.
  FrameInputs frame;
  copy_frame_inputs(s, frame);
  return status_bar_items(frame, colours, hover, message);
}

TEST(StatusBar, TheWholeRowWithItsColoursAndSeparators) {
  // The band is the centre plus and minus half the sample rate: 7 030 000 ± 48 000 Hz gives 6
  // 982.000 to 7 078.000 kHz. With no message and no pointer the row ends in the mouse hint.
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
  EXPECT_EQ(row_of(receiving_demo(), DARK, std::nullopt, {}).pieces, expected);

  // Every optional item shown: the audio problem and the recording, each after a separator.
  EngineState s = receiving_demo();
  // No audio_error is set here, so the general text is expected; the table in the next test sets
  // one and expects that instead.
  s.audio_ok = false;
  // Seconds are shown rounded, not cut: 12.6 becomes 13.
  s.recording = RecordingInfo{.file_name = "IQ_20240305_070809.wav", .seconds = 12.6};
  const std::vector<StatusPiece> all =
      row_of(s, DARK, std::nullopt, {.text = "Banda 40 m"}).pieces;
  // Skips four items with their separators (status, source, band, decoders), so the tail starts at
  // the load.
  const std::vector<StatusPiece> tail(all.begin() + 8, all.end());
  EXPECT_EQ(tail, (std::vector<StatusPiece>{text("CPU 12%", rgb(140, 140, 140)), SEP,
                                            text("Audio non disponibile", rgb(240, 170, 60)), SEP,
                                            text("REC IQ_20240305_070809.wav 13 s", rgb(255, 0, 0)),
                                            SEP, text("Banda 40 m")}));
}

TEST(StatusBar, EachItemAsTheStateSays) {
  struct Case {
    const char* name;
    std::function<void(EngineState&)> change;
    // With the demo state the items sit at even places: 0 status, 2 source, 4 band, 6 decoders, 8
    // load, 10 whatever comes next. An audio problem takes 10 and moves the last item on to 12.
    std::size_t index;  // of the item among the row's pieces, separators included
    StatusPiece expected;
    bool dark = true;
  };
  // The two load cases pin the limit from both sides: 90 % keeps the normal colour and 91 % turns
  // red. 0.125 is exact in binary, so 12.5 is a true tie, and 13 rules out rounding to even, which
  // would give 12.
  const Case cases[] = {
      {"an error replaces the status even while receiving",
       [](EngineState& s) { s.error = "Scheda audio di ingresso non trovata"; }, 0,
       text("Errore: Scheda audio di ingresso non trovata", rgb(255, 90, 90))},
      {"not receiving",
       [](EngineState& s) {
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
         s.audio_error = "Uscita audio non trovata";
       },
       10, text("Uscita audio non trovata", rgb(240, 170, 60))},
      {"a slice of 192 kHz at 14.1 MHz",
       [](EngineState& s) {
         // Half of 192 kHz on each side of 14 100 kHz: 14 004 to 14 196.
         s.sample_rate = 192000.0;
         s.centre_hz = 14100000.0;
       },
       4, text("Banda ricevuta 14 004.000\u201314 196.000 kHz")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineState s = receiving_demo();
    // An empty std::function throws when called, so a case with nullptr keeps the demo state as it
    // is.
    if (c.change) c.change(s);
    const std::vector<StatusPiece> row =
        row_of(s, status_colours(c.dark), std::nullopt, {}).pieces;
    // Guards the indexing below. A failed ASSERT leaves the whole test, so later cases don't run
    // either.
    ASSERT_LT(c.index, row.size());
    EXPECT_EQ(row[c.index], c.expected);
  }
}

TEST(StatusBar, TheLastItemIsAFreshMessageThenTheCursorThenTheMessageThenTheHint) {
  const EngineState s = receiving_demo();
  // The order of choice is a fresh message, the cursor, an older message, the hint. An empty text
  // counts as no message even when marked fresh, so the cursor wins there.
  const struct {
    const char* name;
    std::optional<double> hover;
    StatusMessage message;
    LastItem last;
    std::string_view text;
  } cases[] = {
      {"a message just given, the pointer over the panel", 7024180.0,
       {.text = "Banda 40 m", .fresh = true}, LastItem::Message, "Banda 40 m"},
      {"an older message gives way to the pointer", 7024180.0, {.text = "Banda 40 m"},
       LastItem::Cursor, "Cursore 7 024.180 kHz"},
      {"an older message without the pointer", std::nullopt, {.text = "Banda 40 m"},
       LastItem::Message, "Banda 40 m"},
      {"no message", 7024180.0, {.text = "", .fresh = true}, LastItem::Cursor,
       "Cursore 7 024.180 kHz"},
      {"nothing at all", std::nullopt, {}, LastItem::Hint, MOUSE_HINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StatusRow row = row_of(s, DARK, c.hover, c.message);
    EXPECT_EQ(row.last, c.last);
    EXPECT_EQ(row.pieces.back().text, c.text);
  }
}

TEST(StatusBar, AMessageIsFreshForFiveSeconds) {
  const MonoTime given = MonoClock::now();
  EXPECT_TRUE(message_is_fresh(given, given));
  // The limit itself is already too late: 4999 ms still counts as fresh, exactly FRESH_MESSAGE
  // does not.
  EXPECT_TRUE(message_is_fresh(given, given + std::chrono::milliseconds(4999)));
  EXPECT_FALSE(message_is_fresh(given, given + FRESH_MESSAGE));
}

// Every character 7 points wide, 8 points between pieces.
float seven_per_character(std::string_view t) {
  // Counts the UTF-8 bytes that don't continue a character (those not of the form 10xxxxxx). The
  // ellipsis takes three bytes but counts once, so it is 7 points wide.
  std::size_t n = 0;
  for (const char c : t) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return 7.0f * static_cast<float>(n);
}

// Separators are 1 point wide and n pieces have n - 1 gaps. The row must not be empty, as the
// unsigned size would wrap. The 8 must match the gap passed to fit_status_row, or the rooms below
// no longer describe the same row.
float width_of(const StatusRow& row) {
  float w = 0.0f;
  for (const StatusPiece& p : row.pieces) w += p.separator ? 1.0f : seven_per_character(p.text);
  return w + 8.0f * static_cast<float>(row.pieces.size() - 1);
}

TEST(StatusBar, ARowTooWideGivesUpItsLeastNeededPartsFirst) {
  EngineState s = receiving_demo();
  s.error = "Impossibile aprire il file: Permesso negato";
  const std::string message = "Percorso non utilizzabile: il nome contiene caratteri non validi";
  const StatusRow hint = row_of(s, DARK, std::nullopt, {});
  const StatusRow cursor = row_of(s, DARK, 7024180.0, {});
  const StatusRow told = row_of(s, DARK, 7024180.0, {.text = message, .fresh = true});
  // Takes off the hint, its separator and one gap. Dropping two pieces frees two gaps, so the
  // shortened row fits with 8 points to spare.
  const float all_but_last = width_of(hint) - seven_per_character(MOUSE_HINT) - 9.0f;
  const float source = seven_per_character("Banda dimostrativa 40 m");
  const std::string band = "Banda ricevuta 6 982.000\u20137 078.000 kHz";
  // Worked cuts, at 7 points a character. For 70 points the label drops from 23 characters to 13,
  // ellipsis included. For 231, the label shrunk to an ellipsis gives 154 and the band gives the
  // other 77, going from 38 characters to 27. For 527, both ellipses give 413; the load with its
  // separator and gaps adds 66, still short of the missing 114, so the decoders go as well. In 300
  // points the 64-character message alone (448) can't fit.
  const struct {
    const char* name;
    StatusRow row;
    float room;
    std::size_t pieces;      // left in the row
    std::string_view label;  // the source's, as shown
    std::string_view band_text;
    bool fits = true;
  } cases[] = {
      {"room enough", hint, width_of(hint), hint.pieces.size(), "Banda dimostrativa 40 m", band},
      {"the hint goes", hint, width_of(hint) - 1.0f, hint.pieces.size() - 2,
       "Banda dimostrativa 40 m", band},
      {"the cursor goes", cursor, width_of(cursor) - 1.0f, cursor.pieces.size() - 2,
       "Banda dimostrativa 40 m", band},
      {"without the cursor the row fits as it is", cursor, all_but_last, cursor.pieces.size() - 2,
       "Banda dimostrativa 40 m", band},
      {"the source's label gives the message room", told, width_of(told) - 7.0f * 10.0f,
       told.pieces.size(), "Banda dimost\u2026", band},
      {"then the received band's", told, width_of(told) - source - 7.0f * 10.0f,
       told.pieces.size(), "\u2026", "Banda ricevuta 6 982.000\u20137\u2026"},
      {"then the load and the decoders' count", told,
       width_of(told) - source - seven_per_character(band) - 100.0f, told.pieces.size() - 4,
       "\u2026", "\u2026"},
      {"never the message nor the error", told, 300.0f, told.pieces.size() - 4, "\u2026",
       "\u2026", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // fit_status_row edits the row it is given, so it works on a copy.
    StatusRow row = c.row;
    fit_status_row(row, c.room, 8.0f, seven_per_character);
    // Must hold before the fixed places below are indexed.
    ASSERT_EQ(row.pieces.size(), c.pieces);
    EXPECT_EQ(row.pieces[SOURCE_PIECE].text, c.label);
    EXPECT_EQ(row.pieces[BAND_PIECE].text, c.band_text);
    EXPECT_EQ(row.pieces[0].text, "Errore: Impossibile aprire il file: Permesso negato");
    // A hint or cursor may have been dropped, so the last piece is compared just for rows that end
    // in a message.
    if (c.row.last == LastItem::Message) {
      EXPECT_EQ(row.pieces.back().text, message);
    }
    EXPECT_EQ(width_of(row) <= c.room, c.fits);
  }
}

}  // namespace
}  // namespace koral
