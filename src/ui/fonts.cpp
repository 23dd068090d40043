#include "ui/fonts.hpp"

#include <imgui.h>

#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/atomic_file.hpp"
#include "platform/font_folders.hpp"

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

// A face file's bytes, read once for the whole run. The program reads the file itself and
// hands the toolkit the bytes: the toolkit built with GCC opens a file name with the C
// library, which reads it in the ANSI code page on Windows, so a folder named beyond it (a
// user's name with an accent) would not be found. The atlases use the bytes without owning
// them, so they stay for the process's life.
const std::string* face_bytes(const std::filesystem::path& file) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::string> read;
  std::lock_guard<std::mutex> lock(mutex);
  if (auto found = read.find(file); found != read.end()) return &found->second;
  Result<std::string> bytes = read_whole_file(file);
  if (!bytes || bytes.value().empty()) return nullptr;
  return &read.emplace(file, std::move(bytes).value()).first->second;
}

ImFont* add_face(const std::filesystem::path& file, float size) {
  ImGuiIO& io = ImGui::GetIO();
  ImFontConfig config;
  config.OversampleH = 2;
  config.OversampleV = 1;
  config.FontDataOwnedByAtlas = false;
  if (const std::string* bytes = file.empty() ? nullptr : face_bytes(file)) {
    // The toolkit only reads the bytes, though its call takes them as writable.
    if (ImFont* font = io.Fonts->AddFontFromMemoryTTF(const_cast<char*>(bytes->data()),
                                                      static_cast<int>(bytes->size()), size,
                                                      &config, GLYPH_RANGES)) {
      return font;
    }
  }
  ImFontConfig fallback;
  fallback.SizePixels = size;
  return io.Fonts->AddFontDefault(&fallback);
}

}  // namespace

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
