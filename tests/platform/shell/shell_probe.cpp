// A small application on the real window shell, run by the shell's tests as a program of its
// own. It draws a fixed picture, prints what the shell hands it (frames, the calls while hidden,
// key presses, the capture, the exit calls) one line at a time on standard output and ends as
// the shell lets it.
//
//   shell_probe [--title T] [--size WxH] [--repaint MS] [--capture-frame N --capture-file PATH]
//               [--close-frame N] [--level normal|top|bottom]
//               [--change-level normal|top|bottom [--level-frame N]] [--no-focus]
//               [--draw-while-hidden]

#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.hpp"
#include "platform/image/png.hpp"
#include "platform/shell/window_shell.hpp"

namespace {

using koral::KeyPress;
using koral::ShellKey;

// The parsed command line. The window part goes to run_shell, the rest steers Probe::update; an
// optional left empty means that its action does not happen.
struct ProbeOptions {
  koral::WindowOptions window;
  int repaint_ms = 0;
  // Frames count from 1, so 0 matches no frame.
  std::optional<int> capture_frame;
  std::filesystem::path capture_file;
  std::optional<int> close_frame;
  std::optional<koral::WindowLevel> level_change;
  // Has an effect only together with level_change.
  int level_frame = 3;
};

// The window tests compare these colours pixel by pixel, in the capture and on the screen, so a
// change here needs the same change there.
constexpr ImU32 BACKGROUND = IM_COL32(20, 140, 60, 255);
constexpr ImU32 TOP_LEFT = IM_COL32(200, 30, 30, 255);

// The texture after the updates of frame 2: four columns, two rows.
constexpr std::uint32_t RED = IM_COL32(255, 0, 0, 255);
constexpr std::uint32_t GREEN = IM_COL32(0, 255, 0, 255);
constexpr std::uint32_t BLUE = IM_COL32(0, 0, 255, 255);
constexpr std::uint32_t WHITE = IM_COL32(255, 255, 255, 255);
constexpr std::uint32_t MAGENTA = IM_COL32(255, 0, 255, 255);

// The tests match these names as text. There is no default case, so a compiler that warns about
// switches can point out a ShellKey without a name.
const char* key_name(ShellKey key) {
  switch (key) {
    case ShellKey::Up:
      return "Up";
    case ShellKey::Down:
      return "Down";
    case ShellKey::PageUp:
      return "PageUp";
    case ShellKey::PageDown:
      return "PageDown";
    case ShellKey::End:
      return "End";
    case ShellKey::Home:
      return "Home";
    case ShellKey::Left:
      return "Left";
    case ShellKey::Right:
      return "Right";
    case ShellKey::F:
      return "F";
    case ShellKey::Plus:
      return "Plus";
    case ShellKey::Equals:
      return "Equals";
    case ShellKey::Minus:
      return "Minus";
    case ShellKey::Escape:
      return "Escape";
  }
  return "?";
}

// Flushes each line, because standard output to a pipe is buffered in blocks and the tests wait
// for lines while the program still runs.
void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Lives inside run_shell: the factory constructs it, update runs once per drawn frame,
// while_hidden stands in for update while nothing is drawn, then come on_exit and the destructor.
// The tests rely on that order, and on the line printed after run_shell returns being the last.
class Probe final : public koral::ShellApp {
 public:
  Probe(const ProbeOptions& options, koral::ShellContext& shell)
      : options_(options), start_(std::chrono::steady_clock::now()) {
    say("factory keys=" + std::to_string(shell.key_presses().size()));
    // A font added here must be ready at the first frame.
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The font is optional: without the file font_ stays null and draw leaves the text out.
    if (std::filesystem::exists(font)) {
      font_ = ImGui::GetIO().Fonts->AddFontFromFileTTF(font, 18.0f);
    }
    const std::vector<std::uint32_t> first{RED, GREEN, BLUE, WHITE};
    texture_ = shell.create_texture("probe", 2, 2, first, false);
    say(std::string("texture ") + (texture_ ? "made" : "refused"));
    // A texture whose pixels do not match its size is refused.
    const std::vector<std::uint32_t> short_pixels{RED};
    say(std::string("mismatched texture ") +
        (shell.create_texture("short", 2, 2, short_pixels, true) ? "made" : "refused"));
  }

  ~Probe() override { say("dropped"); }

  void update(koral::ShellContext& shell) override {
    // Counted before anything is compared, so the first update is frame 1 and a frame option of N
    // acts in the Nth update.
    ++frame_;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start_)
                        .count();
    const ImGuiIO& io = ImGui::GetIO();
    // io_ctrl is the state of Ctrl when the frame runs, while the ctrl of a key line belongs to
    // the moment of the press. If Ctrl goes down and up within one poll, the two can differ.
    say("frame " + std::to_string(frame_) + " t=" + std::to_string(ms) +
        " size=" + std::to_string(static_cast<int>(io.DisplaySize.x)) + "x" +
        std::to_string(static_cast<int>(io.DisplaySize.y)) +
        " io_ctrl=" + (io.KeyCtrl ? "1" : "0"));
    // The tests cut a key line at " frame=", so that field has to stay last.
    for (const KeyPress& press : shell.key_presses()) {
      say(std::string("key ") + key_name(press.key) + " ctrl=" + (press.ctrl ? "1" : "0") +
          " shift=" + (press.shift ? "1" : "0") + " repeat=" + (press.repeat ? "1" : "0") +
          " frame=" + std::to_string(frame_));
    }

    for (int button = 0; button < 3; ++button) {
      if (ImGui::IsMouseClicked(button)) {
        say("click " + std::to_string(button) + " at " +
            std::to_string(static_cast<int>(io.MousePos.x)) + "," +
            std::to_string(static_cast<int>(io.MousePos.y)));
      }
    }
    if (io.MouseWheel != 0.0f) {
      say("wheel " + std::to_string(static_cast<int>(io.MouseWheel)));
    }

    // Row 1 of the new texture is WHITE, BLUE, GREEN, RED; texel (3, 1) is index 1 * 4 + 3 = 7,
    // the last RED, and becomes MAGENTA. Column 4 is one past the last column, 3.
    if (frame_ == 2 && texture_) {
      // New storage under the same handle, then one texel changed in place.
      const std::vector<std::uint32_t> wider{RED, GREEN, BLUE, WHITE, WHITE, BLUE, GREEN, RED};
      shell.replace_texture(texture_, 4, 2, wider);
      const std::vector<std::uint32_t> one{MAGENTA};
      shell.replace_texture_rect(texture_, 3, 1, 1, 1, one);
      // Outside the texture: ignored.
      shell.replace_texture_rect(texture_, 4, 0, 1, 1, one);
      say("texture " + std::to_string(texture_.width) + "x" + std::to_string(texture_.height));
    }
    if (options_.level_change && frame_ == options_.level_frame) {
      shell.set_window_level(*options_.level_change);
      say("level changed");
    }

    // Comes after the texture updates, so frame 2 already shows the new texture.
    draw(io);

    if (options_.capture_frame && frame_ == *options_.capture_frame) {
      const auto file = options_.capture_file;
      const int frame = frame_;
      // The callback runs after this update has returned, so it holds copies of the file and the
      // frame number; references to these locals would dangle. The number printed is therefore the
      // frame of the request, not of the delivery.
      shell.request_capture([file, frame](koral::RgbaImage image) {
        say("captured " + std::to_string(image.width) + "x" + std::to_string(image.height) +
            " requested=" + std::to_string(frame));
        auto png = koral::encode_png(image);
        if (!png) {
          say("png failed: " + png.error());
          return;
        }
        // A view into the bytes of png, which must stay alive until the write returns.
        const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
        auto written = koral::write_file_atomically(file, bytes);
        // Printed after the write has returned, so a test that sees "capture written" can open the
        // file.
        say(written ? "capture written" : "capture not written: " + written.error());
      });
    }
    // The frame that asks is still completed: with --close-frame 4 the tests expect exactly four
    // frames and no fifth.
    if (options_.close_frame && frame_ == *options_.close_frame) {
      say("close requested");
      shell.request_close();
    }
    if (options_.repaint_ms > 0)
      shell.repaint_after(std::chrono::milliseconds(options_.repaint_ms));
  }

  // Leaves frame_ alone, since nothing is drawn. Asking again here keeps the calls coming while
  // the window is hidden.
  void while_hidden(koral::ShellContext& shell) override {
    say("hidden after frame " + std::to_string(frame_));
    if (options_.repaint_ms > 0)
      shell.repaint_after(std::chrono::milliseconds(options_.repaint_ms));
  }

  void on_exit() override { say("on_exit frames=" + std::to_string(frame_)); }

 private:
  // The whole window green, its top-left quarter red, the texture over the bottom-right quarter.
  void draw(const ImGuiIO& io) {
    // The background list needs no toolkit window, and later shapes cover earlier ones. At 640 x
    // 400, half is (320, 200) and each of the 4 x 2 texels covers 80 x 100 pixels, so the magenta
    // one fills x 560 to 640 and y 300 to 400. The text starts at (10, 210), clear of the points
    // the tests sample.
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    const ImVec2 size = io.DisplaySize;
    const ImVec2 half(size.x * 0.5f, size.y * 0.5f);
    list->AddRectFilled(ImVec2(0, 0), size, BACKGROUND);
    list->AddRectFilled(ImVec2(0, 0), half, TOP_LEFT);
    if (texture_) list->AddImage(texture_.toolkit_id(), half, size);
    if (font_ != nullptr) {
      list->AddText(font_, 18.0f, ImVec2(10, half.y + 10), IM_COL32(255, 255, 255, 255),
                    "KORALDEMIN àèìòù");
    }
  }

  ProbeOptions options_;
  std::chrono::steady_clock::time_point start_;
  int frame_ = 0;
  koral::TextureHandle texture_;
  // Owned by the toolkit's font atlas, so it is not freed here.
  ImFont* font_ = nullptr;
};

// An unknown word gives nullopt, which main treats in two ways: --level keeps the default level,
// --change-level ends up with no change at all.
std::optional<koral::WindowLevel> parse_level(std::string_view text) {
  if (text == "normal") return koral::WindowLevel::Normal;
  if (text == "top") return koral::WindowLevel::AlwaysOnTop;
  if (text == "bottom") return koral::WindowLevel::AlwaysOnBottom;
  return std::nullopt;
}

}  // namespace

// Ends with 0 after an orderly run, 1 when the shell reports an error and 2 for an unknown
// argument. An option that needs a value but comes last fails its has_value test and so counts as
// unknown.
int main(int argc, char** argv) {
  ProbeOptions options;
  options.window.app_name = "KoralProbe";
  options.window.title = "Shell probe";
  options.window.width = 640;
  options.window.height = 400;
  options.window.min_width = 320;
  options.window.min_height = 200;
  // 16 x 16 pixels of 4 bytes, 1024 in all, to match the size stated in the icon.
  const std::vector<std::uint8_t> icon(16 * 16 * 4, 200);
  options.window.icon = koral::RgbaImage{16, 16, icon};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    const bool has_value = i + 1 < argc;
    if (arg == "--title" && has_value) {
      options.window.title = argv[++i];
    } else if (arg == "--size" && has_value) {
      std::sscanf(argv[++i], "%dx%d", &options.window.width, &options.window.height);
    } else if (arg == "--repaint" && has_value) {
      options.repaint_ms = std::atoi(argv[++i]);
    } else if (arg == "--capture-frame" && has_value) {
      options.capture_frame = std::atoi(argv[++i]);
    } else if (arg == "--capture-file" && has_value) {
      options.capture_file = argv[++i];
    } else if (arg == "--close-frame" && has_value) {
      options.close_frame = std::atoi(argv[++i]);
    } else if (arg == "--level" && has_value) {
      if (auto level = parse_level(argv[++i])) options.window.level = *level;
    } else if (arg == "--change-level" && has_value) {
      options.level_change = parse_level(argv[++i]);
    } else if (arg == "--level-frame" && has_value) {
      options.level_frame = std::atoi(argv[++i]);
    } else if (arg == "--no-focus") {
      options.window.focus_on_show = false;
    } else if (arg == "--draw-while-hidden") {
      options.window.draw_while_hidden = true;
    } else {
      std::fprintf(stderr, "shell_probe: unknown argument %s\n", argv[i]);
      return 2;
    }
  }

  // The factory can hold options by reference because run_shell returns only when the run is over;
  // Probe keeps its own copy. Without a display the run fails before the factory is called, and
  // the tests check that no "factory" line appears.
  const koral::Status status = koral::run_shell(
      options.window, [&](koral::ShellContext& shell) -> std::unique_ptr<koral::ShellApp> {
        return std::make_unique<Probe>(options, shell);
      });
  if (!status) {
    std::fprintf(stderr, "Error: %s\n", status.error().c_str());
    return 1;
  }
  say("run_shell ok");
  return 0;
}
