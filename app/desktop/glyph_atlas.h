#pragma once
// The window's glyph cache: glyph coverage bitmaps rendered by the engine's font faces at a few
// sizes (buckets from 8 to 256 pixels per em) and packed into 1024 x 1024 one-channel textures
// that read as white with the coverage as alpha. A glyph is rendered the first time it is asked
// for at its bucket, the smallest at or above the size drawn, and drawn scaled down from it, so a
// text stays sharp at any size while a size animation does not fill the cache.
//
// Needs the window's GL context current for every call.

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
  // The size a glyph drawn at `pixels` is rendered at.
  static float BucketFor(float pixels);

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
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<uint64_t>()(k.face * 0x9E3779B97F4A7C15ull ^ (uint64_t(k.codepoint) << 16) ^ k.bucket);
    }
  };
  bool Place(int w, int h, Page*& page, int& x, int& y);
  void Clear();

  std::vector<Page> pages_;
  // nullopt-like: an entry with texture 0 is a blank glyph.
  std::unordered_map<Key, Glyph, KeyHash> glyphs_;
};

}  // namespace kolvex::app
