/*
 * Looks for three font faces on disk and adds each needed size of them to the atlas of the current
 * ImGui context. load_fonts resolves the faces first, through find_face and the folder list, then
 * calls add_face once per size. A face without a file still gives a font, because add_face falls
 * back to the built-in one.
 */
#include "ui/fonts.hpp"

#include <imgui.h>

#include <system_error>

#include "platform/program_path.hpp"

namespace koral {

namespace {

// Latin-1, the en dash, the ellipsis and the minus sign; the table must outlive the atlas.
constexpr ImWchar GLYPH_RANGES[] = {0x0020, 0x00FF, 0x2013, 0x2013, 0x2026, 0x2026,
                                    0x2212, 0x2212, 0};

struct Faces {
  std::filesystem::path sans;
  std::filesystem::path bold;
  std::filesystem::path mono;
};

// The first folder that holds the file wins, and an empty path means none does. The error_code
// overload makes a missing or unreadable folder count as "not here" instead of throwing.
std::filesystem::path find_face(const char* file) {
  for (const std::filesystem::path& folder : font_folders()) {
    std::error_code ec;
    const std::filesystem::path candidate = folder / file;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

ImFont* add_face(const std::filesystem::path& file, float size) {
  ImGuiIO& io = ImGui::GetIO();
  ImFontConfig config;
  config.OversampleH = 2;
  config.OversampleV = 1;
  if (!file.empty()) {
    if (ImFont* font =
            io.Fonts->AddFontFromFileTTF(file.string().c_str(), size, &config, GLYPH_RANGES)) {
      return font;
    }
  }
  ImFontConfig fallback;
  fallback.SizePixels = size;
  return io.Fonts->AddFontDefault(&fallback);
}

}  // namespace

std::vector<std::filesystem::path> font_folders() {
  std::vector<std::filesystem::path> folders;
  // A portable installation brings its fonts beside the program.
  if (const std::optional<std::filesystem::path> own = program_folder()) {
    // First in the list, so these files win over the system's copies.
    folders.push_back(*own / "fonts");
  }
#ifdef _WIN32
  folders.emplace_back("C:\\Windows\\Fonts");
#else
  folders.emplace_back("/usr/share/fonts/truetype/dejavu");
  folders.emplace_back("/usr/share/fonts/TTF");
  folders.emplace_back("/usr/local/share/fonts");
#endif
  return folders;
}

Fonts load_fonts() {
  const Faces faces{.sans = find_face("DejaVuSans.ttf"),
                    .bold = find_face("DejaVuSans-Bold.ttf"),
                    .mono = find_face("DejaVuSansMono.ttf")};
  Fonts f;
  // The first font added is every widget's font.
  f.body = add_face(faces.sans, BODY_FONT_SIZE);
  f.sans10 = add_face(faces.sans, 10.0f);
  f.sans11 = add_face(faces.sans, 11.0f);
  f.sans12 = add_face(faces.sans, 12.0f);
  // At a body size of 13 the same face and size is already in the atlas, so the pointer is shared.
  f.sans13 = BODY_FONT_SIZE == 13.0f ? f.body : add_face(faces.sans, 13.0f);
  f.sans13_5 = add_face(faces.sans, 13.5f);
  f.sans16 = add_face(faces.sans, 16.0f);
  f.mono12 = add_face(faces.mono, 12.0f);
  f.mono14 = add_face(faces.mono, 14.0f);
  f.strong = add_face(faces.bold, BODY_FONT_SIZE);
  f.strong22 = add_face(faces.bold, 22.0f);
  // One missing face is enough for false, even though the sizes of the others still come from
  // their files.
  f.from_files = !faces.sans.empty() && !faces.bold.empty() && !faces.mono.empty();
  return f;
}

}  // namespace koral
