#include "platform/dialogs/file_dialogs.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <set>
#include <thread>

#include "support/eventually.hpp"
#include "support/generated_locale.hpp"
#include "support/gtk/gtk_dialogs.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/x11_tools.hpp"
#include "support/xvfb_server.hpp"

namespace koral::native_dialogs {
namespace {

using namespace std::chrono_literals;

// The decimal separator of printf comes from LC_NUMERIC, so this text shows which numeric locale
// is in force: 3.5 gives "3.5" in the C locale and "3,5" in an Italian one.
std::string one_decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f", value);
  return text;
}

TEST(FileDialogs, ExtensionsMatchInAnyCase) {
  EXPECT_EQ(any_case_pattern("wav"), "*.[wW][aA][vV]");
  EXPECT_EQ(any_case_pattern("WAV"), "*.[wW][aA][vV]");
  EXPECT_EQ(any_case_pattern("mp3"), "*.[mM][pP]3");
  EXPECT_EQ(any_case_pattern("tar.gz"), "*.[tT][aA][rR].[gG][zZ]");
  // Pattern characters in an extension stand for themselves.
  EXPECT_EQ(any_case_pattern("a*"), "*.[aA][*]");
}

TEST(FileDialogs, WithoutADisplayServerNothingIsShownAndNothingChosen) {
  // Either variable could lead to a display that is running on the machine, so both are taken
  // away.
  test::ScopedEnv no_display("DISPLAY", std::nullopt);
  test::ScopedEnv no_wayland("WAYLAND_DISPLAY", std::nullopt);
  EXPECT_FALSE(dialogs_available());
  const FileFilter wav{"Registrazioni WAV", {"wav"}};
  const auto opened = open_file_dialog("Apri", wav, std::filesystem::path("/tmp"));
  EXPECT_EQ(opened.outcome, DialogOutcome::Unavailable);
  EXPECT_TRUE(opened.path.empty());
  EXPECT_EQ(choose_folder_dialog("Cartella").outcome, DialogOutcome::Unavailable);
  const auto saved = save_file_dialog("Salva", wav, "a.wav");
  EXPECT_EQ(saved.outcome, DialogOutcome::Unavailable);
  EXPECT_FALSE(saved.replace_confirmed);
}

class FileDialogsXvfb : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no dialog is opened without a server
  // to show it.
  void SetUp() override {
    ASSERT_TRUE(server_.ready()) << server_.log();
    ASSERT_TRUE(dialogs_available());
  }

  // A dialog shown on the screen, as the user answering it knows it.
  struct Shown {
    test::XWindowId window;
    std::string title;
  };

  // Answers the dialog of that title from another thread, as a user at the keyboard does, while
  // this thread is inside the dialog.
  template <class Dialog>
  auto answered(const std::string& title, std::function<void(const Shown&)> answer,
                Dialog&& dialog) {
    std::thread user([&] {
      const std::optional<Shown> shown = new_dialog(title);
      if (!shown) {
        ADD_FAILURE() << "no dialog " << title;
        return;
      }
      answer(*shown);
    });
    auto result = dialog();
    user.join();
    return result;
  }

  // A shown window of that title that no earlier step answered (the previous dialog of the same
  // title may still be on its way out), once the dialog has given its keys to one of its
  // widgets: keys typed before that would go elsewhere in it.
  std::optional<Shown> new_dialog(const std::string& title) {
    std::optional<test::XWindowId> found;
    test::eventually([&] {
      for (const test::XWindowId id : test::shown_windows(server_.display(), title)) {
        if (answered_.insert(id).second) found = id;
      }
      return found.has_value();
    });
    if (!found || !test::dialog_takes_keys(title)) return std::nullopt;
    return Shown{*found, title};
  }

  void press(const Shown& dialog, const std::string& key) {
    EXPECT_TRUE(test::press_keys(server_.display(), dialog.window, {key}));
  }

  void type_path_and_enter(const Shown& dialog, const std::filesystem::path& path) {
    EXPECT_TRUE(test::type_text(server_.display(), dialog.window, path.string()));
    // The field completes what was typed after a pause of its own; a Return before that is
    // lost.
    std::this_thread::sleep_for(300ms);
    press(dialog, "Return");
  }

  // The name field holds the proposed name with its stem selected: all of it is typed over.
  void replace_name_and_enter(const Shown& dialog, const std::filesystem::path& path) {
    press(dialog, "ctrl+a");
    type_path_and_enter(dialog, path);
  }

  // Ids that new_window() has handed out. Only the thread inside answered() touches the set, and
  // it is joined before the next one starts, so no lock is needed.
  std::set<test::XWindowId> answered_;
  test::TempDir folder_;
  test::XvfbServer server_;
  // Members are built in the order they are declared: server_ must come before this line, which
  // asks it for its display, and folder_ before the variables below that point into it.
  test::ScopedEnv display_{"DISPLAY", server_.display()};
  // The chooser keeps its own settings; here they stay in memory.
  test::ScopedEnv settings_{"GSETTINGS_BACKEND", "memory"};
  // Home, configuration and data folders lie in the temporary folder, so the dialogs do not turn
  // to those of the account that runs the tests.
  test::ScopedEnv home_{"HOME", folder_.path().string()};
  test::ScopedEnv config_{"XDG_CONFIG_HOME", (folder_ / "config").string()};
  test::ScopedEnv data_{"XDG_DATA_HOME", (folder_ / "data").string()};
};

TEST_F(FileDialogsXvfb, AnOpenedFileIsThePathTheUserTypes) {
  const auto file = folder_.write("Registrazione 1.WAV", "RIFF");
  const FileFilter wav{"Registrazioni WAV", {"wav"}};
  const auto result = answered(
      "Apri registrazione", [&](const Shown& d) { type_path_and_enter(d, file); },
      [&] { return open_file_dialog("Apri registrazione", wav, folder_.path()); });
  EXPECT_EQ(result.outcome, DialogOutcome::Chosen);
  EXPECT_EQ(result.path, file);
}

TEST_F(FileDialogsXvfb, EscapeCancels) {
  const FileFilter wav{"Registrazioni WAV", {"wav"}};
  const auto result = answered(
      "Apri registrazione", [&](const Shown& d) { press(d, "Escape"); },
      [&] { return open_file_dialog("Apri registrazione", wav); });
  EXPECT_EQ(result.outcome, DialogOutcome::Cancelled);
  EXPECT_TRUE(result.path.empty());
}

TEST_F(FileDialogsXvfb, AChosenFolder) {
  const auto folder = folder_ / "registrazioni";
  std::filesystem::create_directory(folder);
  const auto result = answered(
      "Cartella delle registrazioni", [&](const Shown& d) { type_path_and_enter(d, folder); },
      [&] { return choose_folder_dialog("Cartella delle registrazioni", folder_.path()); });
  EXPECT_EQ(result.outcome, DialogOutcome::Chosen);
  EXPECT_EQ(result.path, folder);
}

TEST_F(FileDialogsXvfb, SavingOverAnExistingFileAsksAndReportsTheAnswer) {
  const FileFilter wav{"Registrazioni WAV", {"wav"}};
  const auto existing = folder_.write("vecchia.wav", "RIFF");

  // A new name: nothing to ask.
  const auto fresh = answered(
      "Rinomina registrazione",
      [&](const Shown& d) { replace_name_and_enter(d, folder_ / "nuova.wav"); },
      [&] {
        return save_file_dialog("Rinomina registrazione", wav, "proposta.wav", folder_.path());
      });
  EXPECT_EQ(fresh.outcome, DialogOutcome::Chosen);
  EXPECT_EQ(fresh.path, folder_ / "nuova.wav");
  EXPECT_FALSE(fresh.replace_confirmed);

  // The existing one, and the user agrees to replace it.
  const auto replaced = answered(
      "Rinomina registrazione",
      [&](const Shown& d) {
        replace_name_and_enter(d, existing);
        const auto question = new_dialog("Sostituire il file?");
        ASSERT_TRUE(question.has_value());
        press(*question, "alt+s");
      },
      [&] {
        return save_file_dialog("Rinomina registrazione", wav, "proposta.wav", folder_.path());
      });
  EXPECT_EQ(replaced.outcome, DialogOutcome::Chosen);
  EXPECT_EQ(replaced.path, existing);
  EXPECT_TRUE(replaced.replace_confirmed);

  // The existing one again, but the user declines and then gives up.
  const auto declined = answered(
      "Rinomina registrazione",
      [&](const Shown& d) {
        replace_name_and_enter(d, existing);
        const auto question = new_dialog("Sostituire il file?");
        ASSERT_TRUE(question.has_value());
        press(*question, "Escape");
        // Back in the chooser once the question has gone.
        EXPECT_TRUE(test::dialog_gone(question->title));
        EXPECT_TRUE(test::dialog_takes_keys(d.title));
        press(d, "Escape");
      },
      [&] {
        return save_file_dialog("Rinomina registrazione", wav, "proposta.wav", folder_.path());
      });
  EXPECT_EQ(declined.outcome, DialogOutcome::Cancelled);
  EXPECT_FALSE(declined.replace_confirmed);
  EXPECT_EQ(test::read_file(existing), "RIFF");
}

TEST(FileDialogsLocale, InAnItalianLocaleNumbersKeepTheirPointAfterTheDialogsStart) {
  test::GeneratedLocale italian("it_IT", "UTF-8");
  ASSERT_TRUE(italian.ready()) << italian.log();
  test::XvfbServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  test::ScopedEnv display("DISPLAY", server.display());
  // LOCPATH tells the C library where to look for locales, so the generated one is found and none
  // has to be installed on the machine.
  test::ScopedEnv locpath("LOCPATH", italian.folder().string());
  test::ScopedEnv lang("LANG", italian.name());
  // LC_ALL outranks LANG and the single LC_ variables, so settings of the machine have no say.
  test::ScopedEnv all("LC_ALL", italian.name());

  // The environment has to be Italian before this call, since the checks after it are about what
  // starting the dialogs does to the numeric locale.
  ASSERT_TRUE(dialogs_available());
  // With a null name setlocale() changes nothing and returns the locale in force.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_EQ(one_decimal(3.5), "3.5");

  // The locale is real: taken from the environment, it writes a decimal comma.
  ASSERT_NE(std::setlocale(LC_NUMERIC, ""), nullptr);
  EXPECT_EQ(one_decimal(3.5), "3,5");
  // The locale belongs to the whole process, so the C one is put back for the tests that follow.
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
}  // namespace koral::native_dialogs
