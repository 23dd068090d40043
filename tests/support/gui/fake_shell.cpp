/*
 * Keeps textures as plain pixel arrays and runs ImGui frames with no renderer behind them. The
 * shell copies the pixels it is given and counts the uploads, for tests to inspect. The GUI class
 * owns the context, builds the fonts before the first frame, and leaves each frame's draw data in
 * ImGui to be read back.
 */
#include "support/gui/fake_shell.hpp"

#include <imgui.h>

namespace koral::test {

TextureHandle FakeShell::create_texture(std::string_view name, std::uint32_t width,
                                        std::uint32_t height,
                                        std::span<const std::uint32_t> pixels, bool linear) {
  const std::uint64_t id = next_id_++;
  textures[id] = Texture{.name = std::string(name),
                         .width = width,
                         .height = height,
                         .pixels = {pixels.begin(), pixels.end()},
                         .linear = linear,
                         .uploads = 1};
  return TextureHandle{.id = id, .width = width, .height = height};
}

void FakeShell::replace_texture(TextureHandle& texture, std::uint32_t width, std::uint32_t height,
                                std::span<const std::uint32_t> pixels) {
  // at() throws for a handle whose id this shell did not give out.
  Texture& t = textures.at(texture.id);
  t.width = width;
  t.height = height;
  t.pixels.assign(pixels.begin(), pixels.end());
  ++t.uploads;
  texture.width = width;
  texture.height = height;
}

void FakeShell::replace_texture_rect(const TextureHandle& texture, std::uint32_t x,
                                     std::uint32_t y, std::uint32_t width, std::uint32_t height,
                                     std::span<const std::uint32_t> pixels) {
  Texture& t = textures.at(texture.id);
  for (std::uint32_t row = 0; row < height; ++row) {
    for (std::uint32_t col = 0; col < width; ++col) {
      // Rows lie one after another: in a texture 10 wide, a rectangle at x 2, y 1 starts at index
      // 12. The rectangle must fit, as the index is not checked.
      t.pixels[(y + row) * t.width + x + col] = pixels[row * width + col];
    }
  }
  ++t.uploads;
  ++t.rect_uploads;
}

HeadlessGui::HeadlessGui(float width, float height) {
  IMGUI_CHECKVERSION();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // Null names keep ImGui from reading or writing its settings and log files.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = ImVec2(width, height);
}

HeadlessGui::~HeadlessGui() { ImGui::DestroyContext(context_); }

void HeadlessGui::build_fonts() {
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  // Any nonzero id will do, since nothing is drawn with it.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(1)));
  fonts_built_ = true;
}

void HeadlessGui::begin_frame(float dt) {
  // NewFrame needs a built atlas, so fonts must be added before the first frame.
  if (!fonts_built_) build_fonts();
  ImGui::GetIO().DeltaTime = dt;
  ImGui::NewFrame();
}

void HeadlessGui::end_frame() { ImGui::Render(); }

}  // namespace koral::test
