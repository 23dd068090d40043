// The settings window's "Sfoglia…" opening the system's file dialog in this process, under an
// Italian locale: the dialog speaks Italian, the chosen library reaches the edit copy, and
// afterwards the interface still writes its numbers with a decimal point.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include "support/generated_locale.hpp"
#include "support/gtk/gtk_dialogs.hpp"
#include "support/gui/screen.hpp"
#include "support/scoped_env.hpp"
#include "support/x11_tools.hpp"
#include "support/xvfb_server.hpp"
#include "ui/bare_app.hpp"
#include "ui/fonts.hpp"
#include "ui/frame.hpp"
#include "ui/settings_window.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;

bool has(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(FileDialogLocale, TheDialogSpeaksItalianTheLibraryIsChosenAndNumbersKeepTheirPoint) {
  test::GeneratedLocale italian("it_IT", "UTF-8");
  ASSERT_TRUE(italian.ready()) << italian.log();
  test::XvfbServer xvfb;
  ASSERT_TRUE(xvfb.ready()) << xvfb.log();
  test::BareApp b;
  test::ScopedEnv display("DISPLAY", xvfb.display());
  test::ScopedEnv locpath("LOCPATH", italian.folder().string());
  test::ScopedEnv lang("LANG", italian.name());
  test::ScopedEnv all("LC_ALL", italian.name());
  // The chooser keeps its own settings; here they stay in memory.
  test::ScopedEnv settings("GSETTINGS_BACKEND", "memory");
  test::ScopedEnv home("HOME", b.dir.path().string());
  test::ScopedEnv config("XDG_CONFIG_HOME", (b.dir / "config").string());
  test::ScopedEnv data("XDG_DATA_HOME", (b.dir / "data").string());
  const std::filesystem::path library = b.dir.write("perseususb.dll", "MZ");

  test::HeadlessGui gui;
  test::FakeShell shell;
  App& app = b.app;
  app.fonts = load_fonts();
  app.dialogs = native_file_dialogs();
  app.settings_dialog.device_lists = DeviceLists{};
  const auto frame = [&] { update(app, shell); };
  const auto click = [&](std::string_view text) {
    const std::vector<test::TextOnScreen> found = test::find_text(text, "Impostazioni");
    ASSERT_EQ(found.size(), 1u) << text;
    test::click_at(gui, shell, found[0].cx(), found[0].cy(), frame);
    test::set_mouse(-100.0f, -100.0f, false);
    gui.frame(shell, frame);
    gui.frame(shell, frame);
  };

  open_settings_dialog(app);
  gui.frame(shell, frame);
  gui.frame(shell, frame);
  click("Perseus (Microtelecom), collegato via USB");
  // The dialog is modal: the frame that clicks "Sfoglia…" waits in it while the user answers.
  std::thread user([&] {
    const std::optional<test::XWindowId> dialog = test::find_window(xvfb.display(), "Apri");
    if (!dialog) {
      ADD_FAILURE() << "no dialog";
      return;
    }
    // The places and the file list's headings in the user's language.
    const std::vector<std::string> texts = test::dialog_texts();
    EXPECT_TRUE(has(texts, "Altre posizioni"));
    EXPECT_TRUE(has(texts, "Nome"));
    EXPECT_FALSE(has(texts, "Other Locations"));
    // Keys once the dialog has given them to one of its widgets. The field completes what was
    // typed after a pause of its own; a Return before that is lost.
    EXPECT_TRUE(test::dialog_takes_keys("Apri"));
    EXPECT_TRUE(test::type_text(xvfb.display(), *dialog, library.string()));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(test::press_keys(xvfb.display(), *dialog, {"Return"}));
  });
  click("Sfoglia\u2026");
  user.join();
  EXPECT_EQ(app.settings_dialog.settings_edit.perseus_dll, library.string());

  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  click("Audio");
  EXPECT_EQ(test::find_text("0.50", "Impostazioni").size(), 1u);  // the volume

  // The locale is real: taken from the environment it writes a decimal comma, and so would the
  // interface.
  ASSERT_NE(std::setlocale(LC_NUMERIC, ""), nullptr);
  gui.frame(shell, frame);
  EXPECT_EQ(test::find_text("0,50", "Impostazioni").size(), 1u);
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
}  // namespace koral
