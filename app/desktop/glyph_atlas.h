#pragma once
// The window's glyph cache: glyph coverage bitmaps rendered by the engine's font faces at a few
// sizes (buckets from 8 to 256 pixels per em) and packed into 1024 x 1024 one-channel textures
// that read as white with the coverage as alpha. A glyph is rendered the first time it is asked
// for at its bucket, the smallest at or above the size drawn, and drawn scaled down from it, so a
// text stays sharp at any size while a size animation does not fill the cache.
//
// A text's outline is a glyph of its own: the coverage spread around a ring of the outline's
// width (`OutlineRing`), as copies of the glyph drawn over each other in one colour would cover,
// worked out once (`SpreadGlyph`) and drawn as one quad under the glyph.
//
// Needs the window's GL context current for every call but `OutlineRing` and `SpreadGlyph`.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "app/desktop/gl.h"
#include "engine/ui/font.h"

namespace kolvex::app {

class GlyphAtlas {
 public:
  struct Glyph {
    GLuint texture = 0;
    glm::vec2 uv0{0.0f}, uv1{0.0f};  // top-left and bottom-right texture coordinates
    // The bitmap's place relative to the pen on the baseline and its size, in bucket pixels.
    float left = 0, top = 0, width = 0, height = 0;
    float bucket = 0;
  };

  GlyphAtlas() = default;
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // The glyph rendered for drawing at `pixels` per em; nullptr for blanks.
  const Glyph* Get(const engine::FontFace& face, uint32_t codepoint, float pixels);
  // The outline of that glyph for an outline `width` window pixels wide; nullptr for blanks.
  const Glyph* GetOutline(const engine::FontFace& face, uint32_t codepoint, float pixels, float width);
  // The size a glyph drawn at `pixels` is rendered at.
  static float BucketFor(float pixels);

  // The places an outline `width` pixels wide copies its glyph to: 8 around a circle of that
  // radius (16 when wider than 2.5), and as many around half of it (turned half a step) when
  // wider than 1.5, so the outline rings every stroke without gaps. `radius` (default: `width`)
  // sizes the circles without changing their number.
  static std::vector<glm::vec2> OutlineRing(float width, float radius = -1);
  // What copies of `glyph` at each of `offsets` (pixels, y down) cover together, as one bitmap
  // grown to hold them: each copy read with linear filtering as the GPU would, the copies' alphas
  // laid over each other (1 - the product of what each leaves through).
  static engine::GlyphBitmap SpreadGlyph(const engine::GlyphBitmap& glyph, const std::vector<glm::vec2>& offsets);

  size_t pageCount() const { return pages_.size(); }
  size_t glyphCount() const { return glyphs_.size(); }

  static constexpr int kPageSize = 1024;
  static constexpr size_t kMaxPages = 8;

 private:
  struct Page {
    GLuint texture = 0;
    int x = 0, y = 0, rowHeight = 0;
  };
  struct Key {
    uint64_t face;
    uint32_t codepoint;
    uint32_t bucket;
    // 0 for the glyph; for an outline its ring's shape and its radius in eighths of a bucket
    // pixel (see GetOutline).
    uint32_t outline = 0;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<uint64_t>()(k.face * 0x9E3779B97F4A7C15ull ^ (uint64_t(k.codepoint) << 16) ^ k.bucket ^
                                   (uint64_t(k.outline) << 40));
    }
  };
  bool Place(int w, int h, Page*& page, int& x, int& y);
  const Glyph* Store(const Key& key, const engine::GlyphBitmap& bitmap, float bucket);
  void Clear();

  std::vector<Page> pages_;
  // nullopt-like: an entry with texture 0 is a blank glyph.
  std::unordered_map<Key, Glyph, KeyHash> glyphs_;
};

}  // namespace kolvex::app
