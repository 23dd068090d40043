/*
 * Finds text in the last frame's draw data by comparing texture coordinates, since the draw lists
 * hold quads and no characters. For each font the text becomes a list of visible glyphs, and every
 * vertex of the matching windows' lists is tried as the start of that run of quads. A frame must
 * have been rendered first, or nothing is found.
 */
#include "support/gui/screen.hpp"

#include <imgui.h>

#include <cstring>
#include <string>

#include "platform/utf8.hpp"

namespace koral::test {

namespace {

// ImGui puts the parent's name and a slash before a child's name, so "Main" accepts "Main/list"
// but not "Main menu".
bool owned_by(const ImDrawList& list, std::string_view window) {
  if (window.empty()) return true;
  if (!list._OwnerName) return false;
  const std::string_view owner(list._OwnerName);
  return owner == window ||
         (owner.size() > window.size() && owner.substr(0, window.size()) == window &&
          owner[window.size()] == '/');
}

// The visible glyphs of the text in one font; empty when the font lacks one of them.
std::vector<const ImFontGlyph*> glyphs_of(const ImFont& font, std::string_view text) {
  std::vector<const ImFontGlyph*> out;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = decode_utf8(text, pos);
    // Without the fallback a missing character gives null; the replacement glyph could match some
    // other text.
    const ImFontGlyph* g = font.FindGlyphNoFallback(static_cast<ImWchar>(c));
    if (!g) return {};
    // A space draws no quad, so "a b" is sought as two glyphs, and a text of spaces alone is never
    // found.
    if (g->Visible) out.push_back(g);
  }
  return out;
}

// A glyph's quad begins at vertex i: its corners carry the glyph's texture corners.
bool quad_at(const ImVector<ImDrawVert>& v, int i, const ImFontGlyph& g) {
  // Vertices i and i + 2 are opposite corners of the quad.
  return i + 3 < v.Size && v[i].uv.x == g.U0 && v[i].uv.y == g.V0 && v[i + 2].uv.x == g.U1 &&
         v[i + 2].uv.y == g.V1;
}

}  // namespace

std::vector<TextOnScreen> find_text(std::string_view text, std::string_view window) {
  std::vector<TextOnScreen> found;
  const ImDrawData* data = ImGui::GetDrawData();
  if (!data) return found;
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  for (const ImFont* font : atlas.Fonts) {
    const std::vector<const ImFontGlyph*> glyphs = glyphs_of(*font, text);
    if (glyphs.empty()) continue;
    for (int l = 0; l < data->CmdListsCount; ++l) {
      const ImDrawList& list = *data->CmdLists[l];
      if (!owned_by(list, window)) continue;
      const ImVector<ImDrawVert>& v = list.VtxBuffer;
      // Tries each vertex, as shapes drawn earlier may leave a text starting at any index.
      for (int i = 0; i < v.Size; ++i) {
        bool all = true;
        for (std::size_t k = 0; k < glyphs.size() && all; ++k) {
          all = quad_at(v, i + static_cast<int>(4 * k), *glyphs[k]);
        }
        if (!all) continue;
        // With three glyphs the last quad starts at i + 8, and i + 10 is its far corner.
        const int last = i + static_cast<int>(4 * (glyphs.size() - 1));
        found.push_back(TextOnScreen{.x0 = v[i].pos.x,
                                     .y0 = v[i].pos.y,
                                     .x1 = v[last + 2].pos.x,
                                     .y1 = v[last + 2].pos.y,
                                     .colour = v[i].col,
                                     .window = list._OwnerName});
      }
    }
  }
  return found;
}

// Only sets the input; ImGui acts on it at the next NewFrame.
void set_mouse(float x, float y, bool down) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(x, y);
  io.MouseDown[0] = down;
}

}  // namespace koral::test
