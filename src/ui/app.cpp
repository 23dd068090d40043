/*
 * Builds the App, hands it to the window shell and closes it down. make_app settles the settings
 * first, since theme, engine parameters and zoom are taken from them, then opens the engine link,
 * starts the engine thread and only after that starts the live source. From then on KoralApp
 * passes the shell's frame calls to free functions over the same App. At exit the data files are
 * saved, but a screenshot run leaves the stored settings unread and saves nothing.
 */
#include "ui/app.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/builtin_image.hpp"
#include "engine/call_list.hpp"
#include "platform/image/png.hpp"
#include "ui/frame.hpp"
#include "ui/info_windows.hpp"
#include "ui/params.hpp"
#include "ui/source_start.hpp"
#include "ui/theme.hpp"

namespace koral {

namespace {

std::optional<TextureHandle> load_logo(ShellContext& shell) {
  Result<RgbaImage> decoded = decode_png(builtin_png());
  if (!decoded) return std::nullopt;
  const RgbaImage& image = decoded.value();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
  // Each 32-bit element takes the four bytes of one pixel in memory order, so image.pixels must
  // hold at least width * height * 4 bytes.
  std::memcpy(pixels.data(), image.pixels.data(), pixels.size() * 4);
  TextureHandle texture = shell.create_texture("logo", image.width, image.height, pixels, true);
  if (!texture) return std::nullopt;
  return texture;
}

}  // namespace

void bring_into_range(Settings& settings) {
  const Settings defaults;
  for (const PaletteSlider& s : PALETTE_SLIDERS) {
    settings.*s.field = palette_in_range(s, settings.*s.field, defaults.*s.field);
  }
  for (double Settings::*f : {&Settings::lo_hz, &Settings::rx_hz}) {
    double& hz = settings.*f;
    // NaN fails the test as zero and negatives do and gets the default, while infinity comes down
    // to the maximum.
    hz = hz > 0.0 ? std::min(hz, MAX_FREQUENCY_HZ) : defaults.*f;
  }
}

std::unique_ptr<App> make_app(ShellContext& shell, AppOptions options) {
  auto app = std::make_unique<App>();
  App& a = *app;
  const bool screenshot_mode = options.screenshot_path.has_value();
  a.data_dir = std::move(options.data_dir);
  LoadedSettings loaded =
      screenshot_mode ? LoadedSettings{default_settings(a.data_dir)} : read_settings(a.data_dir);
  a.settings = std::move(loaded.settings);
  bring_into_range(a.settings);
  // Whether a file did not load is judged on what start found, and such a file is kept now: by
  // the time of a save it may read well and still not be what the program runs on.
  std::vector<std::string> kept;
  if (loaded.not_loaded) kept.push_back(keep_at_start(a.settings_file, a.data_dir));
  a.fonts = load_fonts();
  set_theme_visuals(a.settings.dark_mode);
  CommandReceiver receiver = open_link(a.engine, new_engine_state(),
                                       engine_params_from(a.settings, true, screenshot_mode));
  // Only whether the file loads is used from this read; the engine gets the path by itself below.
  if (!screenshot_mode && read_calls(a.data_dir / CALLS_FILE_NAME).not_loaded) {
    kept.push_back(keep_at_start(a.calls_file, a.data_dir));
  }
  // Members of options are moved out one by one, so screenshot_path and dialogs can still be read
  // further down.
  a.engine.engine_thread = spawn_engine(
      a.engine.engine_state, a.engine.engine_params, std::move(receiver), a.settings.output_device,
      EngineOptions{.calls_file = a.data_dir / CALLS_FILE_NAME,
                    .skip_calls = screenshot_mode,
                    .clock = std::move(options.engine_clock),
                    .open_source = std::move(options.open_source)});
  // Both copies are taken after bring_into_range, so the dialog starts from the corrected values.
  a.settings_dialog.settings_edit = clone_settings(a.settings);
  a.settings_dialog.settings_opened = clone_settings(a.settings);
  const MonoTime now = MonoClock::now();
  a.palette_timer = now + std::chrono::seconds(1);
  if (screenshot_mode) a.screenshot = ScreenshotState{.path = *options.screenshot_path};
  a.last_autosave = now;
  a.logo_texture = load_logo(shell);
  a.view.view_hz_per_px = a.settings.hz_per_px;
  a.dialogs = options.dialogs ? std::move(options.dialogs) : native_file_dialogs();
  std::string told;
  for (const std::string& text : kept) told += (told.empty() ? "" : "; ") + text;
  if (!told.empty()) a.status_line = told;
  start_live_source(a);
  if (a.settings.always_on_top && !screenshot_mode) {
    shell.set_window_level(WindowLevel::AlwaysOnTop);
  }
  return app;
}

void app_on_exit(App& app) {
  if (app.screenshot) return;
  // make_app copied the zoom out into the view, so it must be back in the settings before they are
  // saved.
  app.settings.hz_per_px = app.view.view_hz_per_px;
  save_data_files(app);
}

namespace {

class KoralApp final : public ShellApp {
 public:
  KoralApp(std::unique_ptr<App> app, std::shared_ptr<bool> screenshot_failed)
      : app_(std::move(app)), screenshot_failed_(std::move(screenshot_failed)) {}

  // The koral:: is needed, because the member's own name hides the free function of the same name.
  void update(ShellContext& shell) override { koral::update(*app_, shell); }
  void while_hidden(ShellContext& shell) override { koral::while_hidden(*app_, shell); }

  void on_exit() override {
    app_on_exit(*app_);
    // app_on_exit leaves the screenshot state in place, so its result can still be read here; a
    // null pointer means that the caller wants no report.
    if (screenshot_failed_ && app_->screenshot) {
      *screenshot_failed_ = app_->screenshot->written != true;
    }
  }

 private:
  std::unique_ptr<App> app_;
  std::shared_ptr<bool> screenshot_failed_;
};

}  // namespace

std::unique_ptr<ShellApp> create_app(ShellContext& shell, AppOptions options,
                                     std::shared_ptr<bool> screenshot_failed) {
  return std::make_unique<KoralApp>(make_app(shell, std::move(options)),
                                    std::move(screenshot_failed));
}

}  // namespace koral
