// Makes the user manual's pictures with the real program on an X server of its own: the main
// window in screenshot mode, and the recorder window while it records and while it plays that
// recording back, cut out of the program window's pixels where the same frames run without a
// window (the twin) placed it. The program's data folder is that of a user "operatore", on a
// file system of the tool's own mounted over /home where the system allows it, so that the
// pictures show the folder a user would see. Run by hand after a change that shows in them:
//
//   build/tests/ui/window/manual_pictures docs
//
// The pictures are written into the folder given, under the names the manual uses.
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/atomic_file.hpp"
#include "platform/image/png.hpp"
#include "support/gui/twin.hpp"
#include "support/in_child.hpp"
#include "support/program_run.hpp"
#include "support/pulse_server.hpp"
#include "support/recording_check.hpp"
#include "support/x11_tools.hpp"
#include "support/xvfb_server.hpp"
#include "ui/recorder.hpp"
#include "wav/wav_reader.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* PROGRAM = KORALDEMIN_PROGRAM;
constexpr const char* USER_HOME = "/home/operatore";
constexpr std::string_view MAIN_WINDOW_PICTURE = "finestra-principale.png";
constexpr std::string_view RECORDING_PICTURE = "registratore-registrazione.png";
constexpr std::string_view PLAYING_PICTURE = "registratore-riproduzione.png";
constexpr std::string_view MENU_BAR = "##MainMenuBar";
constexpr std::string_view MENU = "##Menu_00";

bool say(const std::string& text) {
  std::fprintf(stderr, "manual_pictures: %s\n", text.c_str());
  return false;
}

bool write_png(const fs::path& path, const RgbaImage& image) {
  Result<std::vector<std::uint8_t>> png = encode_png(image);
  if (!png) return say("PNG: " + png.error());
  const std::vector<std::uint8_t>& bytes = png.value();
  const Status written = write_file_atomically(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!written) return say(written.error());
  std::printf("%s\n", path.string().c_str());
  return true;
}

// The part of `image` under the twin's window of that title, its border included.
std::optional<RgbaImage> cut_window(const RgbaImage& image, std::string_view title) {
  const ImGuiWindow* w = ImGui::FindWindowByName(std::string(title).c_str());
  if (w == nullptr) return std::nullopt;
  const auto x0 = static_cast<std::uint32_t>(w->Pos.x);
  const auto y0 = static_cast<std::uint32_t>(w->Pos.y);
  const auto width = static_cast<std::uint32_t>(w->Size.x);
  const auto height = static_cast<std::uint32_t>(w->Size.y);
  if (x0 + width > image.width || y0 + height > image.height) return std::nullopt;
  RgbaImage cut{.width = width, .height = height, .pixels = {}};
  cut.pixels.reserve(static_cast<std::size_t>(width) * height * 4);
  for (std::uint32_t y = y0; y < y0 + height; ++y) {
    const auto row = image.pixels.begin() + (static_cast<std::ptrdiff_t>(y) * image.width + x0) * 4;
    cut.pixels.insert(cut.pixels.end(), row, row + static_cast<std::ptrdiff_t>(width) * 4);
  }
  return cut;
}

class Pictures {
 public:
  Pictures(fs::path folder, bool own_home) : folder_(std::move(folder)), own_home_(own_home) {}

  bool make() {
    if (!xvfb_.ready()) return say("Xvfb: " + xvfb_.log());
    if (!pulse_.ready()) return say("PulseAudio: " + pulse_.log());
    return main_window() && recorder();
  }

 private:
  test::ProgramSurroundings surroundings() const {
    test::ProgramSurroundings around;
    around.display = xvfb_.display();
    around.pulse = &pulse_;
    // The data folder goes where APPDATA says before HOME: a user's own ~/.config.
    if (own_home_) around.env_set.push_back("APPDATA=" + std::string(USER_HOME) + "/.config");
    return around;
  }

  bool main_window() {
    // The pointer off the window: the status bar shows its hint instead of a frequency.
    (void)test::xdotool(xvfb_.display(), {"mousemove", "1590", "990"});
    test::ProgramRun run(PROGRAM, {"--screenshot", (folder_ / MAIN_WINDOW_PICTURE).string()},
                         surroundings());
    if (!run.started()) return say("the program did not start");
    const test::ExitStatus status = run.wait(300s);
    if (!status.exited_with(0)) return say(status.describe() + "\n" + run.report());
    std::printf("%s\n", (folder_ / MAIN_WINDOW_PICTURE).string().c_str());
    return true;
  }

  // The same click in the twin and on the program's window.
  bool click(std::string_view text, std::string_view in) {
    return click_program(twin_.click(text, in));
  }
  bool click_program(const test::TextOnScreen& at) {
    const bool clicked = test::click(xvfb_.display(), window_, static_cast<int>(at.cx()),
                                     static_cast<int>(at.cy()));
    // The pointer off the window, so that no button shows it hovering.
    (void)test::xdotool(xvfb_.display(), {"mousemove", "1590", "990"});
    std::this_thread::sleep_for(500ms);
    return clicked;
  }
  // An entry of an open drop-down that only the program carries out: the twin's engine runs no
  // source and would answer a start with a failure.
  bool click_in_program_only(std::string_view text) {
    const bool clicked = click_program(twin_.find(text, ""));
    twin_.click_beside();
    return clicked;
  }

  bool grab_recorder(std::string_view name) {
    twin_.frames(3);
    const std::optional<RgbaImage> shot = test::grab_window(xvfb_.display(), window_);
    if (!shot) return say("the window could not be read");
    const std::optional<RgbaImage> cut = cut_window(*shot, RECORDER_TITLE);
    if (!cut) return say("the recorder window is not where the twin has it");
    return write_png(folder_ / name, *cut);
  }

  bool recorder() {
    test::ProgramRun run(PROGRAM, {}, surroundings());
    if (!run.started()) return say("the program did not start");
    const std::optional<test::XWindowId> found = test::find_window(xvfb_.display(), "KORALDEMIN");
    if (!found) return say("no window\n" + run.report());
    window_ = *found;
    std::this_thread::sleep_for(5s);  // the demonstration band's preparation

    const fs::path home = own_home_ ? fs::path(USER_HOME) : run.home();
    const fs::path recordings = home / ".config" / "KORALDEMIN" / "Recordings";
    // The folder's line wraps as the program's does.
    twin_.app().settings.rec_folder = recordings.string();
    click("Vista", MENU_BAR);
    click("Registratore", MENU);
    click("Registra", RECORDER_TITLE);
    click("Avvia registrazione", "");
    std::this_thread::sleep_for(12s);
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(recordings, ec)) files.push_back(e.path());
    if (files.size() != 1) return say("no recording in " + recordings.string());
    const fs::path file = files[0];
    twin_.app().engine.engine_state.with([&](EngineState& s) {
      s.recording = RecordingInfo{.file_name = file.filename().string(), .seconds = 12.0};
    });
    if (!grab_recorder(RECORDING_PICTURE)) return false;

    click("In registrazione", RECORDER_TITLE);
    click("Ferma registrazione", "");
    twin_.app().engine.engine_state.with([](EngineState& s) { s.recording.reset(); });
    std::optional<test::RecordingCheck> wav;
    for (int i = 0; i < 100; ++i) {
      wav = test::check_recording(file);
      if (wav && wav->riff_size == wav->file_size - 8) break;  // the sizes are final
      std::this_thread::sleep_for(100ms);
    }
    if (!wav) return say("the recording did not end");

    click("Riproduci", RECORDER_TITLE);
    click_in_program_only("Ultimo registrato");
    Result<OpenedWav> opened = open_wav(file, 0.0, false);
    if (!opened) return say(opened.error());
    App& twin = twin_.app();
    twin.playing_file = file.string();
    twin.engine.engine_state.with([&](EngineState& s) {
      s.file_info = opened.value().file_info;
      s.source_started = true;
    });
    twin_.frames(2);
    std::this_thread::sleep_for(5s);  // the bar half full
    click("Informazioni sul file", RECORDER_TITLE);
    if (!grab_recorder(PLAYING_PICTURE)) return false;

    (void)test::close_window_like_wm(xvfb_.display(), window_);
    const test::ExitStatus status = run.wait(60s);
    if (!status.exited_with(0)) return say(status.describe() + "\n" + run.report());
    return true;
  }

  fs::path folder_;
  bool own_home_;
  test::XvfbServer xvfb_;
  test::PulseServer pulse_{{test::NullSink{.name = "out", .description = "Uscita"}}};
  test::Twin twin_;
  test::XWindowId window_ = 0;
};

}  // namespace
}  // namespace koral

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: manual_pictures <folder>\n");
    return 2;
  }
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(argv[1], ec);
  std::filesystem::create_directories(folder, ec);
  // Before any thread: the mount namespace is this process's, and its children's, alone.
  const bool own_home = koral::test::mount_small_file_system("/home", 256u << 20) &&
                        std::filesystem::create_directories(
                            std::filesystem::path(koral::USER_HOME) / ".config", ec);
  if (!own_home) std::fprintf(stderr, "manual_pictures: no /home of its own, the test's home\n");
  return koral::Pictures(folder, own_home).make() ? 0 : 1;
}
