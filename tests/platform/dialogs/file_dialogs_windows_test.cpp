// The system's common item dialogs, shown for real and answered from a thread of the test's
// own as a user answers them: the name typed into the dialog's name field, then its default
// button (or Cancel).
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs/file_dialogs.hpp"
#include "platform/gui_thread.hpp"
#include "platform/path_text.hpp"
#include "support/temp_dir.hpp"

namespace koral::native_dialogs {
namespace {

using namespace std::chrono_literals;

// Text beyond 511 characters is cut, and a failed call leaves the zeroed buffer, so the result is
// then empty. For a window of this same process the text is fetched by a message, which lets this
// read an edit field as well as a title.
std::wstring window_text(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

std::wstring class_of(HWND window) {
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  return name;
}

// Every edit field inside a window, in the order the system lists them.
std::vector<HWND> edit_fields(HWND window) {
  std::vector<HWND> found;
  // The walk covers nested children too, not just direct ones. The callback must be a plain
  // function pointer, so it captures nothing and gets the vector through its LPARAM.
  EnumChildWindows(
      window,
      [](HWND child, LPARAM data) -> BOOL {
        if (class_of(child) == L"Edit" && IsWindowVisible(child)) {
          reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// A top-level window of this process with that title, once it is shown.
HWND wait_for_window(const std::wstring& title, std::chrono::seconds limit = 60s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    // Each round starts with a fresh search, so `found` is null unless this pass met the window.
    struct Search {
      const std::wstring* title;
      HWND found = nullptr;
    } search{&title};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          DWORD process = 0;
          GetWindowThreadProcessId(window, &process);
          // The process is compared first: another program may show a window with the same title.
          if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
              window_text(window) == *s->title) {
            s->found = window;
            // Stopping early makes EnumWindows return zero, so the outcome is read from `found`
            // and not from that return value.
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    std::this_thread::sleep_for(50ms);
  }
  return nullptr;
}

// Answers the dialog titled `title` on a thread of its own: `answer` gets the dialog's window.
class Answerer {
 public:
  // The thread starts here, so an Answerer must exist before the dialog is opened: the dialog call
  // holds the test's thread until someone answers.
  Answerer(std::wstring title, std::function<void(HWND)> answer)
      : thread_([this, title = std::move(title), answer = std::move(answer)] {
          const HWND dialog = wait_for_window(title);
          // Set before the answer is given, so a test whose dialog closed because of that answer
          // reads true.
          found_ = dialog != nullptr;
          if (dialog == nullptr) return;
          // The dialog fills its fields once it is shown; give it that moment's input first.
          std::this_thread::sleep_for(300ms);
          answer(dialog);
        }) {}
  // Joining here means that whatever `answer` writes through its captures is complete when the
  // test's inner block ends. If no dialog appears, this waits out the search limit of 60 seconds.
  ~Answerer() { thread_.join(); }
  bool found() const { return found_; }

 private:
  // Declared before `thread_` so that it is initialised before the thread can write to it.
  std::atomic<bool> found_{false};
  std::thread thread_;
};

// The name field is the first edit field of the dialog.
std::wstring name_field_text(HWND dialog) {
  const std::vector<HWND> edits = edit_fields(dialog);
  return edits.empty() ? std::wstring() : window_text(edits.front());
}

void type_name_and_accept(HWND dialog, const std::wstring& name) {
  const std::vector<HWND> edits = edit_fields(dialog);
  if (edits.empty()) {
    ADD_FAILURE() << "the dialog has no name field";
    // Without a cancel the dialog would stay open and the test's thread would stay blocked inside
    // it.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return;
  }
  // Sent, not posted: the call returns only after the field has handled the text, so the name is
  // in place before the button press is queued.
  SendMessageW(edits.front(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
  // Posted, because accepting may open the replace question. A sent message could hold this thread
  // until that question closes, and this is the thread that answers it.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

std::wstring wide(const std::filesystem::path& path) { return path.wstring(); }

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // a dialog looks at the file.
  std::ofstream(path, std::ios::binary) << bytes;
}

class CommonDialogs : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(apartment.ready()); }

  const GuiThreadApartment apartment;
  // A folder whose name the ANSI code page cannot write.
  test::TempDir temp;
  // Built from `temp`, so it must be declared after it. This only forms the path; each test
  // creates the directory itself.
  const std::filesystem::path folder = temp / "Registrazioni \xc3\xa8 \xce\xa9";
  const FileFilter wav{.name = "WAV", .extensions = {"wav"}};
};

TEST_F(CommonDialogs, OpenGivesTheFileTypedIntoTheDialogStartedInTheFolder) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path file =
      folder / *utf8_to_path("Stazione \xe6\x9d\xb1\xe4\xba\xac.WAV");
  write_file(file, "RIFF");
  DialogResult result;
  {
    // Only the file name is typed, so the result matches only if the dialog resolves it against
    // `folder`. The name ends in ".WAV" while the filter says "wav".
    Answerer user(L"Apri",
                  [&](HWND dialog) { type_name_and_accept(dialog, wide(file.filename())); });
    result = open_file_dialog("Apri", wav, folder);
    ASSERT_TRUE(user.found());
  }
  ASSERT_EQ(result.outcome, DialogOutcome::Chosen);
  // Compares the file on disk, so another spelling of the same path passes too.
  EXPECT_TRUE(std::filesystem::equivalent(result.path, file)) << path_to_utf8(result.path);
}

TEST_F(CommonDialogs, CancelChangesNothing) {
  std::filesystem::create_directories(folder);
  DialogResult result;
  {
    Answerer user(L"Apri", [](HWND dialog) {
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    result = open_file_dialog("Apri", wav, folder);
    ASSERT_TRUE(user.found());
  }
  EXPECT_EQ(result.outcome, DialogOutcome::Cancelled);
}

TEST_F(CommonDialogs, TheFolderDialogGivesTheFolderTyped) {
  const std::filesystem::path chosen = folder / "Nuove";
  std::filesystem::create_directories(chosen);
  DialogResult result;
  {
    // Here the full path is typed, not just the last name.
    Answerer user(L"Scegli la cartella",
                  [&](HWND dialog) { type_name_and_accept(dialog, wide(chosen)); });
    result = choose_folder_dialog("Scegli la cartella", folder);
    ASSERT_TRUE(user.found());
  }
  ASSERT_EQ(result.outcome, DialogOutcome::Chosen);
  EXPECT_TRUE(std::filesystem::equivalent(result.path, chosen)) << path_to_utf8(result.path);
}

TEST_F(CommonDialogs, SaveProposesTheNameAndANewFileNeedsNoConfirmation) {
  std::filesystem::create_directories(folder);
  SaveDialogResult result;
  std::wstring proposed;
  {
    Answerer user(L"Salva", [&](HWND dialog) {
      // Read before the button press, while the dialog and its field still exist.
      proposed = name_field_text(dialog);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    result = save_file_dialog("Salva", wav, "20240305_070809Z_7030kHz.wav", folder);
    ASSERT_TRUE(user.found());
  }
  EXPECT_EQ(proposed, L"20240305_070809Z_7030kHz.wav");
  ASSERT_EQ(result.outcome, DialogOutcome::Chosen);
  // Compared as paths: no file was created under this name, and `equivalent` needs existing ones.
  EXPECT_EQ(result.path, folder / "20240305_070809Z_7030kHz.wav");
  EXPECT_FALSE(result.replace_confirmed);
}

TEST_F(CommonDialogs, SavingOverAFileIsConfirmedByTheUserFirst) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path existing = folder / "vecchia.wav";
  write_file(existing, "RIFF");
  SaveDialogResult result;
  // A plain bool is enough: the other thread writes it, and it is read only after the Answerer has
  // joined.
  bool asked = false;
  {
    Answerer user(L"Salva", [&](HWND dialog) {
      type_name_and_accept(dialog, wide(existing.filename()));
      // The question comes in a window of its own, titled as the dialog; its "Yes" replaces.
      const auto end = std::chrono::steady_clock::now() + 30s;
      while (std::chrono::steady_clock::now() < end) {
        HWND question = nullptr;
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
              DWORD process = 0;
              GetWindowThreadProcessId(window, &process);
              // The file dialog can share this window class, so the presence of a Yes button is
              // what tells the question apart. Its title would not, being the same as the
              // dialog's.
              if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
                  class_of(window) == L"#32770" && GetDlgItem(window, IDYES) != nullptr) {
                *reinterpret_cast<HWND*>(data) = window;
                return FALSE;
              }
              return TRUE;
            },
            reinterpret_cast<LPARAM>(&question));
        if (question != nullptr) {
          asked = true;
          PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
          return;
        }
        // If no question comes within 30 seconds the loop ends and `asked` stays false.
        std::this_thread::sleep_for(50ms);
      }
    });
    result = save_file_dialog("Salva", wav, "", folder);
    ASSERT_TRUE(user.found());
  }
  EXPECT_TRUE(asked);
  ASSERT_EQ(result.outcome, DialogOutcome::Chosen);
  EXPECT_TRUE(std::filesystem::equivalent(result.path, existing));
  EXPECT_TRUE(result.replace_confirmed);
}

}  // namespace
}  // namespace koral::native_dialogs
