/*
 * Opens the window and runs the main loop on the calling thread. Each round hands over finished
 * captures, waits for input or the next due repaint, and then draws a frame or, while the window
 * is hidden, only calls the application. Key presses collect during the wait and are read in the
 * frame that follows. Session, window, shell, toolkit and application are created in that order,
 * each relying on those before it, so they must end in reverse.
 */
#include "platform/shell/window_shell.hpp"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "platform/gui_thread.hpp"
#include "platform/leak_checks.hpp"
#include "platform/shell/frame_report.hpp"
#include "platform/shell/shell_keys.hpp"
#include "platform/shell/window_level.hpp"

#ifndef GL_CLAMP_TO_EDGE
// Windows' OpenGL header stops at version 1.1; the driver has the later value all the same.
#define GL_CLAMP_TO_EDGE 0x812F
#endif

#if defined(KORAL_LEAK_CHECKS) && !defined(_WIN32)
#include <dlfcn.h>
#include <link.h>
#endif

namespace koral {

namespace {

#if defined(KORAL_LEAK_CHECKS) && !defined(_WIN32)
// The OpenGL vendor library and its driver are unloaded at exit before the leak checker looks,
// and what they never freed would then come from no known library, past the suppressions that
// name them. Every library loaded by now stays until the process ends.
void keep_libraries_loaded() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) -> int {
        // The main program is listed with an empty name and needs no pinning.
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
          static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
        }
        return 0;
      },
      &names);
  for (const std::string& name : names) {
    // RTLD_NOLOAD finds a library only if it is already loaded, and RTLD_NODELETE marks it as
    // permanent. The mark outlives the handle, so closing it leaves the library in place.
    if (void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) {
      dlclose(handle);
    }
  }
}
#else
void keep_libraries_loaded() {}
#endif

using Clock = std::chrono::steady_clock;

// The windowing library reports its errors through one process-wide callback; the last text is
// what a failure then tells.
std::string g_last_glfw_error;

void on_glfw_error(int, const char* description) {
  g_last_glfw_error = description != nullptr ? description : "";
}

// The added reason is the latest library error since GlfwSession cleared the text; without one,
// the message stands alone.
Failure shell_failure(const std::string& what) {
  if (g_last_glfw_error.empty()) return Failure{what};
  return Failure{what + ": " + g_last_glfw_error};
}

// Pixel count of a width and height, or nothing when it does not fit in memory sizes.
std::optional<std::size_t> pixel_count(std::uint32_t width, std::uint32_t height) {
  // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits.
  const auto count = static_cast<std::uint64_t>(width) * height;
  // The division by 4 leaves room for four bytes per pixel, so callers may multiply the count by 4
  // without overflow. A count of 0 passes and is left to the callers.
  if (count > std::numeric_limits<std::size_t>::max() / 4) return std::nullopt;
  return static_cast<std::size_t>(count);
}

GLsizei gl_size(std::uint32_t value) { return static_cast<GLsizei>(value); }

// Rows of packed pixels are handed over tightly packed; the previous binding and unpacking
// state are put back so that the toolkit's renderer finds what it left.
class TextureUpload {
 public:
  explicit TextureUpload(GLuint texture) {
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length_);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment_);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Row length 0 means rows as wide as the image. Alignment 4 adds no padding, because a pixel
    // is four bytes: a row of 3 pixels is 12 bytes.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  }
  ~TextureUpload() {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment_);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_));
  }
  TextureUpload(const TextureUpload&) = delete;
  TextureUpload& operator=(const TextureUpload&) = delete;

 private:
  GLint previous_ = 0;
  GLint row_length_ = 0;
  GLint alignment_ = 4;
};

// The window's picture as the back buffer holds it, rows from the top, opaque.
RgbaImage read_back_buffer(int width, int height) {
  RgbaImage image;
  // Without an area the image stays empty, with no pixels.
  if (width <= 0 || height <= 0) return image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  const std::size_t row = image.width * std::size_t{4};
  std::vector<std::uint8_t> bottom_up(row * image.height);
  GLint pack_alignment = 4;
  GLint pack_row_length = 0;
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &pack_row_length);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment);
  glPixelStorei(GL_PACK_ROW_LENGTH, pack_row_length);

  image.pixels.resize(bottom_up.size());
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // OpenGL gives the bottom row first, so the rows are turned over: with a height of 3, row 0
    // comes from row 2 and row 2 from row 0.
    const auto* from = bottom_up.data() + (image.height - 1 - y) * row;
    std::copy(from, from + row, image.pixels.data() + y * row);
  }
  // The blending of translucent widgets leaves alpha values in the buffer that the screen
  // never shows.
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

// Carries requests between the application and the loop: what update asks for is stored here and
// acted on later in the same frame or in the next round. It owns the textures it makes and needs
// the OpenGL context current, also when it is destroyed.
class Shell final : public ShellContext {
 public:
  explicit Shell(GLFWwindow* window) : window_(window) {}

  ~Shell() override {
    for (const auto& [texture, name] : textures_) {
      const GLuint id = texture;
      glDeleteTextures(1, &id);
    }
  }

  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // The span looks into keys_, so it must not be kept past the frame, when the list is cleared.
  std::span<const KeyPress> key_presses() const override { return keys_; }

  void repaint_after(std::chrono::milliseconds delay) override {
    const auto due = Clock::now() + std::max(delay, std::chrono::milliseconds(0));
    // The earliest request wins: after 500 ms and then 100 ms, the next frame is due in about 100
    // ms. A negative delay counts as 0.
    if (!due_ || due < *due_) due_ = due;
  }

  void request_close() override { close_requested_ = true; }

  void request_capture(CaptureDelivery deliver) override {
    // An empty function is dropped here, since calling it at delivery would throw. A request made
    // while the window is hidden waits for the next frame drawn.
    if (deliver) capture_requests_.push_back(std::move(deliver));
  }

  void set_window_level(WindowLevel level) override {
    glfwSetWindowAttrib(window_, GLFW_FLOATING,
                        level == WindowLevel::AlwaysOnTop ? GLFW_TRUE : GLFW_FALSE);
    // Both settings are made on every call, so a change of level also takes back the other one;
    // Normal clears both.
    set_keep_below(window_, level == WindowLevel::AlwaysOnBottom);
  }

  TextureHandle create_texture(std::string_view name, std::uint32_t width, std::uint32_t height,
                               std::span<const std::uint32_t> pixels, bool linear) override {
    const auto count = pixel_count(width, height);
    // OpenGL reads width times height values from the bare pointer, so the span must hold exactly
    // that many: 2 by 3 needs 6. Otherwise the caller gets an empty handle.
    if (!count || *count == 0 || pixels.size() != *count) return {};
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) return {};
    {
      TextureUpload upload(id);
      const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
      // The default minifying filter expects mipmaps, and none are made here; without this setting
      // the texture would be incomplete.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, gl_size(width), gl_size(height), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, pixels.data());
    }
    // The map is what owns() looks in and what the destructor deletes from, so an unrecorded
    // texture could be neither updated nor freed.
    textures_.emplace(id, std::string(name));
    return TextureHandle{id, width, height};
  }

  void replace_texture(TextureHandle& texture, std::uint32_t width, std::uint32_t height,
                       std::span<const std::uint32_t> pixels) override {
    if (!owns(texture)) return;
    const auto count = pixel_count(width, height);
    if (!count || *count == 0 || pixels.size() != *count) return;
    TextureUpload upload(static_cast<GLuint>(texture.id));
    // The same size overwrites the storage in place; another size needs new storage under the same
    // id.
    if (width == texture.width && height == texture.height) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, gl_size(width), gl_size(height), GL_RGBA,
                      GL_UNSIGNED_BYTE, pixels.data());
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, gl_size(width), gl_size(height), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, pixels.data());
      // Only the handle passed in learns the new size. Other copies keep the old one, and
      // replace_texture_rect checks its bounds against the handle it is given.
      texture.width = width;
      texture.height = height;
    }
  }

  void replace_texture_rect(const TextureHandle& texture, std::uint32_t x, std::uint32_t y,
                            std::uint32_t width, std::uint32_t height,
                            std::span<const std::uint32_t> pixels) override {
    if (!owns(texture)) return;
    const auto count = pixel_count(width, height);
    if (!count || *count == 0 || pixels.size() != *count) return;
    // Written with subtractions because x + width could wrap around. In a texture 100 wide, x = 90
    // leaves 10, so a width of 20 is refused; testing x first keeps the subtraction from going
    // below zero.
    if (x > texture.width || width > texture.width - x || y > texture.height ||
        height > texture.height - y) {
      return;
    }
    TextureUpload upload(static_cast<GLuint>(texture.id));
    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y), gl_size(width),
                    gl_size(height), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }

  // Called by the windowing library while it polls events.
  void on_key(int key, int scancode, int action, int mods) {
    if (action != GLFW_PRESS && action != GLFW_REPEAT) return;
    // The key name is null for keys that give no text, which shell_key_for accepts.
    const auto shell_key = shell_key_for(key, glfwGetKeyName(key, scancode));
    if (!shell_key) return;
    keys_.push_back(KeyPress{*shell_key, (mods & GLFW_MOD_CONTROL) != 0,
                             (mods & GLFW_MOD_SHIFT) != 0, action == GLFW_REPEAT});
  }

  // Waits for input, but no longer than the earliest repaint the last frame asked for.
  void wait_for_next_frame(bool at_once) {
    if (at_once) {
      glfwPollEvents();
    } else if (due_) {
      // The library takes its timeout in seconds as a double. A moment already past is polled for
      // instead, as a negative timeout is not allowed.
      const std::chrono::duration<double> left = *due_ - Clock::now();
      if (left.count() <= 0.0) {
        glfwPollEvents();
      } else {
        glfwWaitEventsTimeout(left.count());
      }
    } else {
      // With no repaint due, the thread sleeps until an event arrives.
      glfwWaitEvents();
    }
    // A due time serves one wait only, even if input ended that wait early. An application that
    // animates must ask again in every frame.
    due_.reset();
  }

  void run_frame(ShellApp& app) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    app.update(*this);
    ImGui::Render();

    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Read before the swap, since the back buffer's content is undefined after it. The requests
    // become pending here and are called in the next round, outside the toolkit's frame.
    if (!capture_requests_.empty()) {
      captured_ = read_back_buffer(width, height);
      pending_deliveries_ = std::move(capture_requests_);
      // A moved-from vector has no promised content, so it is emptied explicitly.
      capture_requests_.clear();
    }
    glfwSwapBuffers(window_);
    // Events are polled only between frames, so update has seen every key dropped here.
    keys_.clear();
  }

  // Minimised, hidden, or with nothing to draw on (a minimised window on some systems).
  bool hidden() const {
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    return glfwGetWindowAttrib(window_, GLFW_ICONIFIED) != 0 ||
           glfwGetWindowAttrib(window_, GLFW_VISIBLE) == 0 || width <= 0 || height <= 0;
  }

  void run_hidden(ShellApp& app) {
    // Nothing is swapped here, so only the next wait slows the loop; if the application asks for
    // no repaint, that wait lasts until an event.
    app.while_hidden(*this);
    keys_.clear();
  }

  // Hands the last frame's capture to those who asked; true when there was one.
  bool deliver_captures() {
    if (pending_deliveries_.empty()) return false;
    // Taken into a local list first, so the member is already empty while the callbacks run.
    auto deliveries = std::move(pending_deliveries_);
    pending_deliveries_.clear();
    for (std::size_t i = 0; i < deliveries.size(); ++i) {
      // Each receiver gets its own image: with three, the first two get copies and the last takes
      // the original.
      deliveries[i](i + 1 == deliveries.size() ? std::move(captured_) : captured_);
    }
    captured_ = {};
    return true;
  }

  // Either the application asked to close or the user closed the window.
  bool closing() const { return close_requested_ || glfwWindowShouldClose(window_) != 0; }

 private:
  bool owns(const TextureHandle& texture) const {
    return texture.id != 0 && textures_.contains(static_cast<GLuint>(texture.id));
  }

  GLFWwindow* window_;
  std::vector<KeyPress> keys_;
  // The earliest repaint asked for since the last wait; empty when none was.
  std::optional<Clock::time_point> due_;
  bool close_requested_ = false;
  std::vector<CaptureDelivery> capture_requests_;
  std::vector<CaptureDelivery> pending_deliveries_;
  // Belongs to pending_deliveries_ and is emptied once they have been called.
  RgbaImage captured_;
  std::map<GLuint, std::string> textures_;
};

void on_key(GLFWwindow* window, int key, int scancode, int action, int mods) {
  // The pointer is null once run_shell has cleared it; keys are then ignored.
  if (auto* shell = static_cast<Shell*>(glfwGetWindowUserPointer(window))) {
    shell->on_key(key, scancode, action, mods);
  }
}

// The windowing library, from its start to its end.
class GlfwSession {
 public:
  // The callback goes in before glfwInit, so that a failed start can still tell its reason.
  GlfwSession() : previous_(glfwSetErrorCallback(on_glfw_error)) {
    g_last_glfw_error.clear();
    started_ = glfwInit() == GLFW_TRUE;
  }
  ~GlfwSession() {
    if (started_) glfwTerminate();
    // Put back last, so that errors during termination still reach our callback.
    glfwSetErrorCallback(previous_);
  }
  GlfwSession(const GlfwSession&) = delete;
  GlfwSession& operator=(const GlfwSession&) = delete;

  bool started() const { return started_; }

 private:
  GLFWerrorfun previous_;
  bool started_ = false;
};

// Owns the native window, which may be null after a failed creation. It must be destroyed before
// the session ends.
class Window {
 public:
  explicit Window(GLFWwindow* window) : window_(window) {}
  ~Window() {
    if (window_ != nullptr) glfwDestroyWindow(window_);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  GLFWwindow* get() const { return window_; }

 private:
  GLFWwindow* window_;
};

// The toolkit and its two backends on the window, shut down in the reverse order.
class Toolkit {
 public:
  explicit Toolkit(GLFWwindow* window) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the interface's state is kept between runs
    io.LogFilename = nullptr;
    // The backend chains to the key callback installed before it.
    glfw_ = ImGui_ImplGlfw_InitForOpenGL(window, true);
    // The flags record how far the start came, so the destructor shuts down only what was started.
    // The shader version matches the 3.3 core context asked for in set_window_hints.
    opengl_ = glfw_ && ImGui_ImplOpenGL3_Init("#version 330 core");
  }
  ~Toolkit() {
    if (opengl_) ImGui_ImplOpenGL3_Shutdown();
    if (glfw_) ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
  }
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;

  bool ready() const { return glfw_ && opengl_; }

 private:
  bool glfw_ = false;
  bool opengl_ = false;
};

void set_window_hints(const WindowOptions& options) {
  // Hints stay set between windows, so each call starts from the defaults.
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  // Shown once the level and the toolkit are in place.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_FOCUSED, options.focus_on_show ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_FOCUS_ON_SHOW, options.focus_on_show ? GLFW_TRUE : GLFW_FALSE);
  // Staying below has no hint of its own; run_shell asks for it with set_keep_below.
  glfwWindowHint(GLFW_FLOATING, options.level == WindowLevel::AlwaysOnTop ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_name.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_name.c_str());
}

void set_icon(GLFWwindow* window, const std::optional<RgbaImage>& icon) {
  if (!icon || icon->width == 0 || icon->height == 0) return;
  const auto count = pixel_count(icon->width, icon->height);
  // The size must match exactly, for instance 1024 bytes for 16 by 16, and both sides must fit the
  // int fields of the library's image.
  if (!count || icon->pixels.size() != *count * 4 ||
      icon->width > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
      icon->height > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
    return;
  }
  GLFWimage image;
  image.width = static_cast<int>(icon->width);
  image.height = static_cast<int>(icon->height);
  // The library copies the pixels and never writes them.
  image.pixels = const_cast<unsigned char*>(icon->pixels.data());
  glfwSetWindowIcon(window, 1, &image);
}

}  // namespace

Status run_shell(const WindowOptions& options, const AppFactory& factory) {
  // Before anything can show a file dialog or list the sound cards.
  const GuiThreadApartment apartment;
  GlfwSession session;
  if (!session.started()) return shell_failure("sistema delle finestre non disponibile");

  set_window_hints(options);
  Window window(
      glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr));
  if (window.get() == nullptr) {
    return shell_failure("impossibile aprire la finestra con OpenGL 3.3");
  }
  // OpenGL calls need a current context, so this precedes the swap interval, the toolkit and every
  // texture.
  glfwMakeContextCurrent(window.get());
  keep_libraries_loaded();
  // A swap waits for the screen's refresh, which keeps back-to-back frames from running unchecked.
  glfwSwapInterval(1);
  glfwSetWindowSizeLimits(window.get(), options.min_width, options.min_height, GLFW_DONT_CARE,
                          GLFW_DONT_CARE);
  set_icon(window.get(), options.icon);
  // Asked while the window is still hidden, so that it can count as its initial state.
  if (options.level == WindowLevel::AlwaysOnBottom) set_keep_below(window.get(), true);
  if (!options.focus_on_show) ask_no_focus_when_shown(window.get());

  Shell shell(window.get());
  glfwSetWindowUserPointer(window.get(), &shell);
  // Must precede the toolkit, whose backend replaces this callback and passes keys on to it. Set
  // later, it would cut the toolkit off from the keyboard.
  glfwSetKeyCallback(window.get(), on_key);
  {
    Toolkit toolkit(window.get());
    if (!toolkit.ready()) return shell_failure("interfaccia grafica non avviabile");

    std::unique_ptr<ShellApp> app = factory ? factory(shell) : nullptr;
    if (!app) return Failure{"applicazione non creata"};
    glfwShowWindow(window.get());
    FrameReport report = FrameReport::from_environment();
    // The first round only polls, so the first frame comes without waiting for input.
    bool at_once = true;
    while (true) {
      // The call stands on the left because || would skip it when at_once is already true. After a
      // delivery the next frame follows at once, so the application can show the result.
      at_once = shell.deliver_captures() || at_once;
      shell.wait_for_next_frame(at_once);
      at_once = false;
      if (shell.closing()) break;
      if (!options.draw_while_hidden && shell.hidden()) {
        shell.run_hidden(*app);
      } else {
        shell.run_frame(*app);
        report.frame_drawn();
      }
      // Checked again because update may have asked to close; otherwise the next round could sleep
      // until some event came.
      if (shell.closing()) break;
    }
    // The toolkit, the window and the textures still exist during this call.
    app->on_exit();
    // The application's end (its engine thread joined) comes before the toolkit's.
    app.reset();
  }
  // The shell is destroyed before the window, so a late key event must not find its address.
  glfwSetWindowUserPointer(window.get(), nullptr);
  return Done{};
}

}  // namespace koral
