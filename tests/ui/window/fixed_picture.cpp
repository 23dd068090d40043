// The main window drawn by the real window shell from one fixed engine state, written as a PNG
// file; and two such pictures compared pixel by pixel. A change to the interface's code that
// should change nothing on the screen is checked by drawing each scene before and after it:
//
//   koral_fixed_picture dark before.png      (on an X server, the pointer off the window)
//   koral_fixed_picture --compare before.png after.png
//
// for instance under xvfb-run -a -s "-screen 0 1600x1000x24", after xdotool mousemove 1590 990.
//
// The engine thread runs without a source, so nothing but the picture's state reaches the
// frames: the ring's rows, the decoders, the call list and the status fields are the scene's.
// The pointer must stay outside the window (it would draw its line and its readout).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.hpp"
#include "platform/image/png.hpp"
#include "platform/shell/window_shell.hpp"
#include "ui/app.hpp"
#include "ui/frame.hpp"
#include "ui/theme.hpp"

namespace koral {
namespace {

enum class Scene { Dark, Light, Windows };

std::optional<Scene> scene_named(std::string_view name) {
  if (name == "dark") return Scene::Dark;
  if (name == "light") return Scene::Light;
  if (name == "windows") return Scene::Windows;
  return std::nullopt;
}

std::vector<TextEntry> entries(std::string_view text, float snr_db) {
  std::vector<TextEntry> out;
  for (const char c : text) out.push_back(TextEntry{static_cast<char32_t>(c), snr_db});
  return out;
}

DecoderSnapshot decoder(std::uint64_t id, double freq_hz, const char* call, float snr_db) {
  DecoderSnapshot d;
  d.id = id;
  d.freq_hz = freq_hz;
  d.snr_db = snr_db;
  d.wpm = 16.0f + static_cast<float>(id % 12);
  d.best_call = call;
  d.candidates = {{call, 3}, {"QJ8WVN", 1}, {"QA1AA", 2}};
  d.verified = true;
  d.text = entries("CQ CQ DE QX7MZT QX7MZT K ", snr_db);
  return d;
}

// The decoders of every kind of label, sorted by frequency; one at the receive frequency, one
// whose label the panel's top edge holds down, one without a verified call.
std::vector<DecoderSnapshot> scene_decoders(double rx) {
  std::vector<DecoderSnapshot> out;
  out.push_back(decoder(1, rx - 3900.0, "QA1BC", 6.0f));
  out.push_back(decoder(2, rx - 2650.0, "QB2CD", 14.0f));
  out.back().cq = true;
  out.back().active = true;
  out.push_back(decoder(3, rx - 1410.0, "QC3DE", 22.0f));
  out.back().de = true;
  out.back().report = "5NN";
  out.push_back(decoder(4, rx - 640.0, "QD4EF", 35.0f));
  out.back().qrl = true;
  out.back().active = true;
  out.push_back(decoder(5, rx + 12.0, "QE5FG", 18.0f));
  out.back().text = entries("QE5FG DE QX7MZT UR 599 5NN TU 73 ", 18.0f);
  for (std::size_t i = 6; i < 12; ++i) out.back().text[i].snr_db = 9.0f;  // a dim word
  out.back().report = "599";
  out.push_back(decoder(6, rx + 900.0, "QF6GH", 10.0f));
  out.back().verified = false;
  out.push_back(decoder(7, rx + 905.0, "QG7HI", 28.0f));
  out.back().cq = true;
  out.back().qrl = true;
  out.back().report = "559";
  out.push_back(decoder(8, rx + 2300.0, "QH8IJ", 31.0f));
  out.back().candidates = {{"QH8IJ", 1}};
  out.push_back(decoder(9, rx + 4470.0, "QI9JK", 26.0f));
  out.back().active = true;
  out.push_back(decoder(10, rx + 30000.0, "QJ0KL", 20.0f));  // out of view, on the strip
  return out;
}

std::vector<CallEntry> scene_calls() {
  return {
      {.call = "QA1BC", .freq_hz = 7020280.0, .utc = "1203", .last_seen = 0, .utc_set_at = 0},
      {.call = "QC3DE", .freq_hz = 7022770.0, .utc = "1159", .last_seen = 0, .utc_set_at = 0},
      {.call = "QE5FG", .freq_hz = 7024192.0, .utc = "1207", .last_seen = 0, .utc_set_at = 0},
  };
}

// Rows of noise around the floor with a few carriers, the same in every run.
void push_scene_rows(EngineState& s, std::size_t count) {
  std::vector<std::uint8_t> row(s.waterfall_width);
  std::uint32_t seed = 12345;
  for (std::size_t r = 0; r < count; ++r) {
    for (std::size_t b = 0; b < row.size(); ++b) {
      seed = seed * 1664525u + 1013904223u;
      const bool carrier = b % 211 == 17 && (r / 7 + b) % 3 != 0;
      row[b] = static_cast<std::uint8_t>(56 + (seed >> 27) + (carrier ? 70 : 0));
    }
    push_row(s, row);
  }
}

void fix_engine_state(EngineState& s, double rx) {
  FreshRing fresh = fresh_ring(4096);
  reset_ring(s, fresh);
  s.sample_rate = 96000.0;
  s.centre_hz = 7030000.0;
  s.hz_per_bin = 96000.0 / 4096.0;
  s.noise_floor_db = -118.0f;
  push_scene_rows(s, 1000);
  s.decoders = scene_decoders(rx);
  s.calls = scene_calls();
  s.status = std::string(STATUS_RECEIVING);
  s.source_label = "Banda dimostrativa 40 m";
  s.error.reset();
  s.receiving = true;
  s.source_started = true;
  s.dsp_load = 0.93f;
  s.audio_ok = false;
  s.audio_error = "Uscita audio non disponibile";
  s.recording = RecordingInfo{.file_name = "20250101_120000Z_7030kHz.wav", .seconds = 12.6};
}

// The interface's side of the scene, set in the frame the state is fixed, before it is drawn.
void set_scene(App& app, Scene scene) {
  switch (scene) {
    case Scene::Dark:
      break;
    case Scene::Light:
      app.settings.dark_mode = false;
      set_theme_visuals(false);
      app.settings.rel_scale = true;
      app.settings.label_filter = LabelFilter::All;
      app.settings.show599 = false;
      // The receive frequency below the view: the off-view marker, the bars of other segments.
      app.view.view_center_hz = app.settings.rx_hz + 6000.0;
      app.view.view_centred = true;
      break;
    case Scene::Windows:
      app.settings.watch_list = "// un nominativo per riga\nQX7MZT\nQJ8WVN\n";
      app.settings_dialog.device_lists =
          DeviceLists{.inputs = {"Ingresso di prova"}, .outputs = {"Uscita di prova"}};
      break;
  }
}

// The windows of the scene opened one a frame, as a user opens them, so that which lies on top
// does not hang on the order in which the frame draws them.
void open_window(App& app, std::size_t k) {
  switch (k) {
    case 0:
      app.settings_dialog.settings_edit = clone_settings(app.settings);
      app.settings_dialog.settings_opened = clone_settings(app.settings);
      app.windows.settings_open = true;
      break;
    case 1:
      app.windows.waterfall_settings_open = true;
      break;
    case 2:
      app.windows.recorder_open = true;
      break;
    case 3:
      app.windows.call_list_open = true;
      break;
    case 4:
      app.windows.watch_list_open = true;
      break;
    case 5:
      app.windows.about_open = true;
      break;
    case 6:
      app.windows.keys_help_open = true;
      break;
    default:
      break;
  }
}

class FixedPicture final : public ShellApp {
 public:
  FixedPicture(std::unique_ptr<App> app, Scene scene, bool& written)
      : app_(std::move(app)), scene_(scene), written_(written) {}

  void update(ShellContext& shell) override {
    if (!fixed_) {
      const std::uint64_t taken =
          app_->engine.engine_state.with([](const EngineState& s) { return s.starts_taken; });
      // Once the engine has taken its first Start and failed it, it publishes nothing more.
      if (app_->engine.caught_up(taken)) {
        const double rx = app_->settings.rx_hz;
        app_->engine.engine_state.with([&](EngineState& s) { fix_engine_state(s, rx); });
        set_scene(*app_, scene_);
        fixed_ = true;
      }
    } else if (scene_ == Scene::Windows) {
      open_window(*app_, opened_++);
    }
    koral::update(*app_, shell);
  }
  void while_hidden(ShellContext& shell) override { koral::while_hidden(*app_, shell); }
  void on_exit() override { written_ = app_->screenshot && app_->screenshot->written == true; }

 private:
  std::unique_ptr<App> app_;
  Scene scene_;
  bool& written_;
  bool fixed_ = false;
  std::size_t opened_ = 0;
};

int draw(Scene scene, const std::filesystem::path& out) {
  // Screenshot mode: the default settings, no sound, nothing saved, and the picture taken once
  // the waterfall and the decoders are up.
  const std::filesystem::path data = std::filesystem::temp_directory_path() / "koral-fixed-picture";
  bool written = false;
  const WindowOptions options{.app_name = "KORALDEMIN",
                              .title = "KORALDEMIN",
                              .focus_on_show = false,
                              .draw_while_hidden = true};
  const Status shown = run_shell(options, [&](ShellContext& shell) -> std::unique_ptr<ShellApp> {
    std::unique_ptr<App> app = make_app(
        shell, AppOptions{.screenshot_path = out,
                          .data_dir = data,
                          .open_source = [](const StartParams&) -> Result<OpenedSource> {
                            return Failure{"nessuna sorgente"};
                          }});
    return std::make_unique<FixedPicture>(std::move(app), scene, written);
  });
  if (!shown) {
    std::fprintf(stderr, "fixed picture: %s\n", shown.error().c_str());
    return 1;
  }
  return written ? 0 : 1;
}

std::optional<RgbaImage> read_png(const std::filesystem::path& path) {
  const Result<std::string> bytes = read_whole_file(path);
  if (!bytes) return std::nullopt;
  const std::string& b = bytes.value();
  Result<RgbaImage> image = decode_png(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
  if (!image) return std::nullopt;
  return std::move(image).value();
}

// Prints each run of pixel rows in which the pictures differ, with the count of pixels; exit
// status 0 only when they are the same.
int compare(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::optional<RgbaImage> x = read_png(a);
  const std::optional<RgbaImage> y = read_png(b);
  if (!x || !y) {
    std::fprintf(stderr, "compare: a picture could not be read\n");
    return 2;
  }
  if (x->width != y->width || x->height != y->height) {
    std::printf("sizes differ: %ux%u and %ux%u\n", x->width, x->height, y->width, y->height);
    return 1;
  }
  std::size_t total = 0;
  long run_start = -1;
  std::size_t run_pixels = 0;
  const std::size_t row_bytes = static_cast<std::size_t>(x->width) * 4;
  for (std::uint32_t row = 0; row <= x->height; ++row) {
    std::size_t differing = 0;
    if (row < x->height) {
      const std::uint8_t* p = x->pixels.data() + row * row_bytes;
      const std::uint8_t* q = y->pixels.data() + row * row_bytes;
      for (std::size_t i = 0; i < row_bytes; i += 4) differing += std::memcmp(p + i, q + i, 4) != 0;
    }
    if (differing > 0) {
      if (run_start < 0) run_start = row;
      run_pixels += differing;
    } else if (run_start >= 0) {
      std::printf("rows %ld-%u: %zu pixels differ\n", run_start, row - 1, run_pixels);
      total += run_pixels;
      run_start = -1;
      run_pixels = 0;
    }
  }
  std::printf("%zu pixels differ\n", total);
  return total == 0 ? 0 : 1;
}

}  // namespace
}  // namespace koral

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--compare") {
    return koral::compare(argv[2], argv[3]);
  }
  const std::optional<koral::Scene> scene =
      argc == 3 ? koral::scene_named(argv[1]) : std::nullopt;
  if (!scene) {
    std::fprintf(stderr,
                 "usage: koral_fixed_picture dark|light|windows <file.png>\n"
                 "       koral_fixed_picture --compare <a.png> <b.png>\n");
    return 2;
  }
  return koral::draw(*scene, argv[2]);
}
