/*
 * Checks the decoded text from the choice of a decoder to the words on screen. The first tests
 * call the rules directly with snapshots and entries built by hand: which decoder is shown, what
 * kind a word is, its colour and where it wraps. The panel test takes the longer way: decoders are
 * put in the engine state, frame() copies them to the frame's inputs and draws the panel, and the
 * test then looks for the texts that were drawn. That test's steps build on each other, since the
 * panel's scroll position lasts from frame to frame.
 */
#include "ui/decoded_text.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bare_app.hpp"
#include "support/gui/screen.hpp"
#include "ui/fonts.hpp"
#include "ui/panels.hpp"
#include "ui/text_layout.hpp"

namespace koral {
namespace {

// The receive frequency that the decoders' offsets are added to. The panel test leaves the app's
// own setting alone, so this must equal the frequency a BareApp starts with: its empty line is
// expected to name 7 024.180 kHz.
constexpr double RX = 7024180.0;

DecoderSnapshot at(double hz) {
  DecoderSnapshot d;
  d.freq_hz = hz;
  return d;
}

// One entry a character, all with the same SNR. The default of 20 dB lies above the 12 dB limit,
// so a word is drawn strong unless a test lowers one of its characters.
std::vector<TextEntry> entries(std::u32string_view text, float snr = 20.0f) {
  std::vector<TextEntry> out;
  for (char32_t c : text) out.push_back(TextEntry{c, snr});
  return out;
}

TEST(DecodedText, TheNearestDecoderWithinHalfTheFilterOr40HzIsShown) {
  struct Case {
    const char* name;
    std::vector<double> offsets;
    float filter_bw;
    std::optional<std::size_t> chosen;
  };
  // The window is the larger of half the filter and 40 Hz, its edge included: a 300 Hz filter
  // gives 150 Hz, while a 50 Hz one would give 25 Hz and so gets 40. The expected value is an
  // index into the offsets as listed.
  const Case cases[] = {
      {"300 Hz: 150 Hz away qualifies", {-400.0, 150.0}, 300.0f, 1},
      {"300 Hz: 150.5 Hz away does not", {150.5}, 300.0f, std::nullopt},
      {"50 Hz: the window is still 40 Hz", {40.0}, 50.0f, 0},
      {"50 Hz: 41 Hz away does not", {-41.0}, 50.0f, std::nullopt},
      {"the nearest wins", {-30.0, 12.0, 20.0}, 300.0f, 1},
      {"equal distances: the lower one", {-25.0, 25.0}, 300.0f, 0},
      {"none at all", {}, 300.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DecoderSnapshot> decoders;
    for (double o : c.offsets) decoders.push_back(at(RX + o));
    EXPECT_EQ(chosen_decoder(decoders, RX, c.filter_bw), c.chosen);
  }
  // A frequency that is no number is never the nearest.
  EXPECT_EQ(chosen_decoder({at(NAN), at(RX + 30.0)}, RX, 300.0f), 1u);
}

TEST(DecodedText, WordsAreCallsReportsAbbreviationsOrOther) {
  struct Case {
    const char* word;
    WordKind kind;
  };
  // Abbreviations match as whole words and in capitals, so "TESTS" and "cq" are other words. A
  // report may have letters run into it ("5NNTU"), and a comma or question mark after a call does
  // not stop it from being one.
  const Case cases[] = {
      {"CQ", WordKind::Abbreviation},   {"cq", WordKind::Other},
      {"599", WordKind::Report},        {"5NNTU", WordKind::Report},
      {"QJ8WVN", WordKind::Call},       {"QJ8WVN,", WordKind::Call},
      {"QJ8WVN?", WordKind::Call},      {"QX7MZT/P", WordKind::Call},
      {"K", WordKind::Abbreviation},    {"?", WordKind::Abbreviation},
      {"73", WordKind::Abbreviation},   {"QRL?", WordKind::Abbreviation},
      {"TEST", WordKind::Abbreviation}, {"TESTS", WordKind::Other},
      {"QRLL", WordKind::Other},        {"\u00bb", WordKind::Other},  // the idle marker
      {"5N9LL", WordKind::Report},      {"", WordKind::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(word_kind(c.word), c.kind) << c.word;
}

TEST(DecodedText, WordsTakeTheirKindsColourDimmedBelow12dB) {
  const DecodedTextColours dark = decoded_text_colours(true);
  EXPECT_EQ(dark.call, rgb(255, 95, 95));
  EXPECT_EQ(decoded_text_colours(false).report_dim, rgb(240, 170, 220));

  // The four words start at characters 0, 6, 12 and 18. One character at 11.9 dB dims the whole
  // first word, though its mean is about 18.4 dB: the weakest character decides. A NaN takes no
  // part in that, and a word of nothing but NaN counts as strong.
  std::vector<TextEntry> dim = entries(U"ABCDE ABCDE ABCDE ABCDE");
  dim[2].snr_db = 11.9f;                                      // dimmed
  dim[8].snr_db = 12.0f;                                      // not dimmed
  dim[14].snr_db = NAN;                                       // left out
  for (std::size_t i = 18; i < 23; ++i) dim[i].snr_db = NAN;  // all no number: strong
  ColouredText out;
  colour_decoded_text(dim, dark, out);
  std::vector<Colour> words;
  for (const TextPiece& p : out.pieces) {
    if (!p.space) words.push_back(p.colour);
  }
  EXPECT_EQ(words, (std::vector<Colour>{dark.other_dim, dark.other, dark.other, dark.other}));

  std::vector<TextEntry> text = entries(U"CQ  DE QJ8WVN 599 HELLO \u00bb");
  text.back().snr_db = 0.0f;  // the idle marker carries no SNR of its own
  colour_decoded_text(text, dark, out);
  std::vector<std::pair<std::string, Colour>> pieces;
  for (const TextPiece& p : out.pieces) pieces.emplace_back(out.piece_text(p), p.colour);
  // Each of the two spaces after CQ is a piece of its own, so that the layout can give each its
  // width. The last word comes out dim because its 0 dB is below the limit.
  const std::vector<std::pair<std::string, Colour>> expected = {
      {"CQ", dark.abbreviation}, {" ", dark.space},    {" ", dark.space},
      {"DE", dark.abbreviation}, {" ", dark.space},    {"QJ8WVN", dark.call},
      {" ", dark.space},         {"599", dark.report}, {" ", dark.space},
      {"HELLO", dark.other},     {" ", dark.space},    {"\u00bb", dark.other_dim},
  };
  EXPECT_EQ(pieces, expected);
}

// Ten points a character, as a monospace font.
float mono(std::string_view s) {
  // UTF-8 continuation bytes have 10 as their top bits. Counting the other bytes counts
  // characters, so a two-byte character such as the idle marker is 10 points wide, not 20.
  std::size_t chars = 0;
  for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
  return 10.0f * static_cast<float>(chars);
}

TEST(TextLayout, WordsWrapAtTheWidthAndSpacesKeepTheirPlaces) {
  ColouredText text;
  // Words carry the colour 2 and spaces the colour 1, each as a separate piece.
  for (const char* w : {"AAA", " ", "BBB", " ", " ", "CC", " ", "DDDDDDDDDDDDD", " ", "E"}) {
    text.append(w, w[0] == ' ' ? 1u : 2u, w[0] == ' ');
  }
  TextLayout layout;
  lay_out_text(text, 90.0f, mono, layout);
  struct Placed {
    std::string text;
    float x;
    std::size_t line;
    bool operator==(const Placed&) const = default;
  };
  std::vector<Placed> got;
  for (const PlacedPiece& p : layout.pieces) {
    got.push_back({text.text.substr(p.begin, p.end - p.begin), p.x, p.line});
  }
  // Spaces are not placed but still take up room: BBB starts at 30 + 10 = 40. The 13 letters D
  // start on a new line, although CC left room on its own, and break after the nine that 90 points
  // hold; E then follows the remaining four at 40 + 10 = 50.
  const std::vector<Placed> expected = {
      {"AAA", 0.0f, 0},       {"BBB", 40.0f, 0},  // "AAA BBB" fits in 70 of 90
      {"CC", 0.0f, 1},                            // two spaces hang after BBB, CC would pass 90
      {"DDDDDDDDD", 0.0f, 2}, {"DDDD", 0.0f, 3},  // wider than a line: broken
      {"E", 50.0f, 3},
  };
  EXPECT_EQ(got, expected);
  EXPECT_EQ(layout.lines, 4u);

  // The same layout object is used again, so laying out an empty text must clear the pieces and
  // the line count of the text before.
  text.clear();
  lay_out_text(text, 90.0f, mono, layout);
  EXPECT_EQ(layout.lines, 0u);
  EXPECT_TRUE(layout.pieces.empty());
}

// Speed and SNR are rounded to whole numbers: 24.6 becomes 25 and 17.4 becomes 17.
TEST(DecodedText, HeaderAndEmptyLineTexts) {
  EXPECT_EQ(no_station_text(RX), "Decoder: nessuna stazione su 7 024.180 kHz");
  const DecoderHeader h = decoder_header_texts(7012345.0, 24.6f, 17.4f);
  EXPECT_EQ(h.frequency, "Decoder  7 012.345 kHz");
  EXPECT_EQ(h.speed, "25 WPM");
  EXPECT_EQ(h.snr, "SNR 17 dB");
}

class DecodedTextPanel : public testing::Test {
 protected:
  test::BareApp b;
  test::HeadlessGui gui{800.0f, 600.0f};
  test::FakeShell shell;

  // The constructor's body runs after the members are built, so the headless GUI exists before the
  // fonts are loaded.
  DecodedTextPanel() { b.app.fonts = load_fonts(); }

  void frame() {
    gui.frame(shell, [&] {
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(ImVec2(400.0f, 96.0f));
      ImGui::Begin("##decoded", nullptr, ImGuiWindowFlags_NoTitleBar);
      FrameInputs inputs;
      // The inputs are copied inside the call that gives access to the engine state; the panel is
      // then drawn from the copy.
      b.app.engine.engine_state.with([&](const EngineState& s) { copy_frame_inputs(s, inputs); });
      decoded_text_panel(b.app, inputs);
      ImGui::End();
    });
  }
};

TEST_F(DecodedTextPanel, ShowsTheChosenTextInItsColoursAndKeepsTheNewestInView) {
  frame();
  const std::vector<test::TextOnScreen> none =
      test::find_text("Decoder: nessuna stazione su 7 024.180 kHz");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].colour, rgb(140, 140, 140));

  // At 20 Hz off, this decoder is within the 40 Hz window whatever the filter, and nearer than the
  // one 500 Hz away. It stands second in the list, which is why text is added to decoders[1]
  // further down.
  DecoderSnapshot d = at(RX + 20.0);
  d.best_call = "QX7MZT";
  d.wpm = 22.0f;
  d.snr_db = 18.0f;
  std::u32string long_text = U"FIRST";
  for (int i = 0; i < 60; ++i) long_text += U" CQ DE QX7MZT";
  long_text += U" LAST 599";
  d.text = entries(long_text);
  b.app.engine.engine_state.with([&](EngineState& s) { s.decoders = {at(RX - 500.0), d}; });
  // ImGui knows how tall a window's content is only after a frame has laid it out, so following
  // the text to its end takes more than the frame in which the text arrives.
  for (int i = 0; i < 3; ++i) frame();

  const DecodedTextColours dark = decoded_text_colours(true);
  ASSERT_EQ(test::find_text("Decoder  7 024.200 kHz").size(), 1u);
  ASSERT_EQ(test::find_text("22 WPM").size(), 1u);
  std::vector<test::TextOnScreen> calls = test::find_text("QX7MZT");
  ASSERT_FALSE(calls.empty());
  // The call stands in the header and many times in the text, so the topmost one found is taken as
  // the header's.
  const auto header_call = std::min_element(
      calls.begin(), calls.end(), [](const auto& a, const auto& c) { return a.y0 < c.y0; });
  EXPECT_EQ(header_call->colour, dark.best_call);
  EXPECT_STREQ(header_call->window, "##decoded");  // the header, not the scrolled text
  // The text runs past the panel: its end is in view, its beginning scrolled away.
  const std::vector<test::TextOnScreen> last = test::find_text("599");
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].colour, dark.report);
  EXPECT_LT(last[0].y1, 96.0f);
  EXPECT_TRUE(test::find_text("FIRST").empty());

  b.app.settings.dark_mode = false;
  frame();
  EXPECT_EQ(test::find_text("599")[0].colour, decoded_text_colours(false).report);

  // Scrolled back by the user, the view stays where it is while the text grows.
  test::set_mouse(200.0f, 70.0f, false);
  // ImGui sends the wheel to the window under the mouse, which has just been put over the text. A
  // positive value scrolls up and takes 599, the last word, out of view.
  ImGui::GetIO().MouseWheel = 3.0f;
  frame();
  ImGui::GetIO().MouseWheel = 0.0f;
  frame();
  ASSERT_TRUE(test::find_text("599").empty());
  b.app.engine.engine_state.with([&](EngineState& s) {
    // 5NN occurs nowhere earlier in the text, so finding it on screen would mean that the view had
    // jumped to the new end.
    for (char32_t c : std::u32string_view(U" NEW 5NN")) s.decoders[1].text.push_back({c, 20.0f});
  });
  frame();
  EXPECT_TRUE(test::find_text("5NN").empty());
}

}  // namespace
}  // namespace koral
