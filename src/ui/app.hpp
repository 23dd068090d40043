// User interface: the application object the window shell drives. It owns the live settings
// and the settings window's edit copy, the link to the engine (the engine thread is waited for
// when the App is dropped), the texture slots, the waterfall view, the windows' open flags and,
// in screenshot mode, the screenshot state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/settings.hpp"
#include "engine/call_list.hpp"
#include "engine/engine.hpp"
#include "engine/soundcard.hpp"
#include "platform/background.hpp"
#include "platform/shared.hpp"
#include "platform/shell/window_shell.hpp"
#include "ui/call_windows.hpp"
#include "ui/data_files.hpp"
#include "ui/engine_link.hpp"
#include "ui/file_dialogs.hpp"
#include "ui/fonts.hpp"
#include "ui/frame_inputs.hpp"
#include "ui/screenshot.hpp"
#include "ui/settings_window.hpp"
#include "ui/status_line.hpp"
#include "ui/view.hpp"
#include "ui/windows.hpp"
#include "wav/wav_info.hpp"

namespace koral {

struct CentralPanelCache;  // ui/central/pictures.hpp

// Heights the frame measured of its panels, for the next frame's layout and pixel count.
struct PanelHeights {
  float toolbar = 0.0f;
  float text_panel = 96.0f;        // the decoded-text panel's height as the user chose it
  std::optional<float> central{};  // the waterfall panel, once laid out
};

struct App {
  Settings settings;
  std::optional<TextureHandle> waterfall_texture;
  std::optional<TextureHandle> overview_texture;
  std::optional<std::string> playing_file;
  StatusLine status_line;
  std::optional<ScreenshotState> screenshot;
  std::optional<TextureHandle> logo_texture;
  MonoTime palette_timer{};
  MonoTime last_autosave{};
  bool running = true;
  View view;
  WindowFlags windows;
  SettingsDialog settings_dialog;
  CallWindows call_windows;

  // The program's own additions.
  std::filesystem::path data_dir;  // where settings.json and callsigns.json live
  // The engine's count of recording files when last_recorded last followed it.
  std::uint64_t recording_files_seen = 0;
  PanelHeights panels{};
  // The error of a played file that could not be opened, while the status line shows it: the
  // live start sent after it, and the message as it was given.
  struct PlayedFileError {
    std::uint64_t live_start = 0;
    MonoTime given{};
    std::string text;
  };
  std::optional<PlayedFileError> played_file_error;
  Fonts fonts{};
  std::shared_ptr<FileDialogs> dialogs;  // the native ones, or a test's script
  // What start found of the data folder's files, for the saves.
  DataFile settings_file{SETTINGS_FILE_NAME};
  DataFile calls_file{CALLS_FILE_NAME};
  // The central panel's copy of the engine's rows and its pictures, made at the first frame.
  std::shared_ptr<CentralPanelCache> central_cache;
  // The frame's read of the engine, kept so that its buffers are reused.
  FrameInputs frame_inputs;
  // Last, so that it goes first: the engine has ended before anything else of the App goes.
  EngineLink engine;
};

struct AppOptions {
  std::optional<std::filesystem::path> screenshot_path{};
  std::filesystem::path data_dir{};  // the data folder
  // The engine's clock and source factory; the real ones unless a test replaces them.
  EngineClock engine_clock = system_engine_clock();
  SourceFactory open_source = koral::open_source;
  std::shared_ptr<FileDialogs> dialogs = nullptr;  // nullptr: the native dialogs
};

// Builds the application in the order of its start: settings, theme, shared records, channel,
// engine thread, logo, first Start, window level. Never fails.
std::unique_ptr<App> make_app(ShellContext& shell, AppOptions options);

// Stored settings as the program takes them at start: the palette values a damaged or
// hand-edited file may hold beyond the sliders' ranges are brought into them, and the centre and
// receive frequencies into 0 < f <= MAX_FREQUENCY_HZ (the default's value for one not above 0).
void bring_into_range(Settings& settings);
// The same bound as a recording's QRG entry.
inline constexpr double MAX_FREQUENCY_HZ = WAV_QRG_MAX_HZ;

// At exit: the zoom into the settings, settings.json and callsigns.json saved (nothing in
// screenshot mode). Before the engine's first full publication the stored call list is kept.
void app_on_exit(App& app);

// The shell's application object over an App: the frame and the exit call. `screenshot_failed`
// is set when screenshot mode ends without having written its picture.
std::unique_ptr<ShellApp> create_app(ShellContext& shell, AppOptions options,
                                     std::shared_ptr<bool> screenshot_failed = nullptr);

}  // namespace koral
