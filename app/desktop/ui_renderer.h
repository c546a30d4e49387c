#pragma once
// Draws the UI view with Dear ImGui's draw lists (over the 3-D scene): images as textured
// triangles (sprites and textures through the shared GPU texture cache, flat colours through a
// white texture), texts as glyphs from the glyph cache, with their shadow and outline drawn
// under them, each item clipped to the masks over it.

#include <memory>
#include <optional>
#include <vector>

#include "app/desktop/gl.h"
#include "app/desktop/glyph_atlas.h"
#include "app/desktop/ui_view.h"

struct ImDrawList;
struct ImFont;

namespace engine {
class Texture2D;
}

namespace kolvex::app {

class GlTextures;

class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  // The default font family must have a face; when it has none (logged with the files tried),
  // texts are drawn with ImGui's own bitmap font at their size. Call after ImGui's context exists.
  void LoadFont();
  // Draws `items` from `first` on.
  void Draw(const std::vector<UiItem>& items, GlTextures& textures, ImDrawList& list, size_t first = 0);

  // Whether `item` shows only opaque pixels: an image of a picture without see-through pixels
  // (uploading it when needed), drawn in colours of full alpha, not blurred.
  static bool Opaque(const UiItem& item, GlTextures& textures);
  // The last of `items` that hides the whole of a window `size` big behind opaque pixels (a
  // picture over all of it, unclipped), if one does: nothing drawn before it can be seen.
  static std::optional<size_t> LastCover(const std::vector<UiItem>& items, glm::vec2 size, GlTextures& textures);

  const GlyphAtlas& glyphs() const { return glyphs_; }

 private:
  void DrawImage(const UiItem& item, GlTextures& textures, ImDrawList& list);
  void DrawText(const UiItem& item, ImDrawList& list);
  // The item's glyphs moved by `offset`, in `color` (else their own); with `outline` > 0 the
  // outline of that width in place of each glyph.
  void DrawGlyphs(const UiItem& item, glm::vec2 offset, const engine::Color* color, ImDrawList& list,
                  float outline = 0);
  GlyphAtlas glyphs_;
  std::shared_ptr<engine::Texture2D> white_;
  ImFont* fallback_ = nullptr;
  // Linear filtering without mipmaps, for large pictures drawn no smaller than their texture.
  GLuint linear_ = 0;
};

}  // namespace kolvex::app
