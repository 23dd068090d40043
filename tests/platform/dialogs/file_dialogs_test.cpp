/*
 * Drives the native file dialogs on a virtual X server and checks the outcome, the path and the
 * replace flag they return. A dialog call blocks the test thread, so answered() starts a second
 * thread that finds the window by its title and sends it keys. The window ids already used are
 * remembered, because several runs share one title. Tests without the fixture cover the filter
 * patterns, a missing display and the decimal point under an Italian locale.
 */
#include "platform/dialogs/file_dialogs.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <set>
#include <thread>

#include "support/generated_locale.hpp"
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

// Gives each test its own X server, temporary folder and environment, and the means to answer a
// dialog while it is open.
class FileDialogsXvfb : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no dialog is opened without a server
  // to show it.
  void SetUp() override {
    ASSERT_TRUE(server_.ready()) << server_.log();
    ASSERT_TRUE(dialogs_available());
  }

  // Answers the dialog of that title from another thread, as a user at the keyboard does, while
  // this thread is inside the dialog.
  template <class Dialog>
  auto answered(const std::string& title, std::function<void(test::XWindowId)> answer,
                Dialog&& dialog) {
    // The thread has to start before the dialog call, which does not return until somebody
    // answers.
    std::thread user([&] {
      const auto window = new_window(title);
      if (!window) {
        ADD_FAILURE() << "no dialog " << title;
        return;
      }
      // The chooser gives its name field the keyboard a moment after it is shown; keys typed
      // before that go elsewhere in it.
      std::this_thread::sleep_for(1s);
      answer(*window);
    });
    auto result = dialog();
    // Joined before returning, because the thread uses title and answer by reference and the
    // caller goes on to read what the answer did.
    user.join();
    return result;
  }

  // A shown window of that title that no earlier step answered: the previous dialog of the
  // same title may still be on its way out.
  std::optional<test::XWindowId> new_window(const std::string& title) {
    // The window appears some time after the dialog call, so the search repeats for up to 30 s and
    // then gives nullopt.
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < limit) {
      for (const test::XWindowId id : test::shown_windows(server_.display(), title)) {
        // insert() reports true just for an id not met before, so one step both tests the window
        // and marks it as used.
        if (answered_.insert(id).second) return id;
      }
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  // The whole path is typed and not just a name, so the outcome does not hang on the folder the
  // dialog shows.
  void type_path_and_enter(test::XWindowId window, const std::filesystem::path& path) {
    EXPECT_TRUE(test::type_text(server_.display(), window, path.string()));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(test::press_keys(server_.display(), window, {"Return"}));
  }

  // The name field holds the proposed name with its stem selected: all of it is typed over.
  void replace_name_and_enter(test::XWindowId window, const std::filesystem::path& path) {
    EXPECT_TRUE(test::press_keys(server_.display(), window, {"ctrl+a"}));
    EXPECT_TRUE(test::type_text(server_.display(), window, path.string()));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(test::press_keys(server_.display(), window, {"Return"}));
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
  // The ending is in capitals while the filter names "wav", and the name holds a space, so both
  // have to pass through the dialog unchanged.
  const auto file = folder_.write("Registrazione 1.WAV", "RIFF");
  const FileFilter wav{"Registrazioni WAV", {"wav"}};
  const auto result = answered(
      "Apri registrazione", [&](test::XWindowId w) { type_path_and_enter(w, file); },
      [&] { return open_file_dialog("Apri registrazione", wav, folder_.path()); });
  EXPECT_EQ(result.outcome, DialogOutcome::Chosen);
  EXPECT_EQ(result.path, file);
}

TEST_F(FileDialogsXvfb, EscapeCancels) {
  const FileFilter wav{"Registrazioni WAV", {"wav"}};
  const auto result = answered(
      "Apri registrazione",
      [&](test::XWindowId w) { EXPECT_TRUE(test::press_keys(server_.display(), w, {"Escape"})); },
      [&] { return open_file_dialog("Apri registrazione", wav); });
  // A user who backs out gives Cancelled, which callers can tell from the Unavailable of a missing
  // display.
  EXPECT_EQ(result.outcome, DialogOutcome::Cancelled);
  EXPECT_TRUE(result.path.empty());
}

TEST_F(FileDialogsXvfb, AChosenFolder) {
  // The dialog starts in folder_ and this subfolder is typed, so a result equal to the start
  // folder would show that the typing was ignored.
  const auto folder = folder_ / "registrazioni";
  std::filesystem::create_directory(folder);
  const auto result = answered(
      "Cartella delle registrazioni", [&](test::XWindowId w) { type_path_and_enter(w, folder); },
      [&] { return choose_folder_dialog("Cartella delle registrazioni", folder_.path()); });
  EXPECT_EQ(result.outcome, DialogOutcome::Chosen);
  EXPECT_EQ(result.path, folder);
}

// Three runs of one dialog with the same title: a free name, a taken name that is confirmed, and a
// taken name that is declined. The replace flag must be true in the second run alone.
TEST_F(FileDialogsXvfb, SavingOverAnExistingFileAsksAndReportsTheAnswer) {
  const FileFilter wav{"Registrazioni WAV", {"wav"}};
  const auto existing = folder_.write("vecchia.wav", "RIFF");

  // A new name: nothing to ask.
  const auto fresh = answered(
      "Rinomina registrazione",
      [&](test::XWindowId w) { replace_name_and_enter(w, folder_ / "nuova.wav"); },
      [&] {
        return save_file_dialog("Rinomina registrazione", wav, "proposta.wav", folder_.path());
      });
  EXPECT_EQ(fresh.outcome, DialogOutcome::Chosen);
  EXPECT_EQ(fresh.path, folder_ / "nuova.wav");
  EXPECT_FALSE(fresh.replace_confirmed);

  // The existing one, and the user agrees to replace it.
  const auto replaced = answered(
      "Rinomina registrazione",
      [&](test::XWindowId w) {
        replace_name_and_enter(w, existing);
        // The question is a second window that opens while the file dialog is still up. It is
        // looked for by its own title, from the thread that is already answering.
        const auto question = new_window("Sostituire il file?");
        // A fatal assertion returns from the function it stands in, here just the lambda, which
        // therefore has to return void.
        ASSERT_TRUE(question.has_value());
        // Alt+S presses the button that agrees, as the confirmed flag below shows.
        EXPECT_TRUE(test::press_keys(server_.display(), *question, {"alt+s"}));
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
      [&](test::XWindowId w) {
        replace_name_and_enter(w, existing);
        const auto question = new_window("Sostituire il file?");
        ASSERT_TRUE(question.has_value());
        EXPECT_TRUE(test::press_keys(server_.display(), *question, {"Escape"}));
        std::this_thread::sleep_for(300ms);
        // The first Escape closes only the question and leads back to the file dialog, which needs
        // an Escape of its own before the call returns.
        EXPECT_TRUE(test::press_keys(server_.display(), w, {"Escape"}));
      },
      [&] {
        return save_file_dialog("Rinomina registrazione", wav, "proposta.wav", folder_.path());
      });
  EXPECT_EQ(declined.outcome, DialogOutcome::Cancelled);
  EXPECT_FALSE(declined.replace_confirmed);
  // The dialog only reports a choice and writes nothing: the content is intact even after the
  // earlier run in which replacing was agreed.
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
