#include "app/desktop/glyph_atlas.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kolvex::app {

namespace {

constexpr std::array<float, 21> kBuckets = {8,  10, 12, 14, 16, 18,  20,  24,  28,  32, 40,
                                            48, 56, 64, 80, 96, 112, 128, 160, 192, 256};
// Empty pixels kept around every glyph, so linear filtering never reads a neighbour.
constexpr int kPadding = 2;

}  // namespace

GlyphAtlas::~GlyphAtlas() { Clear(); }

void GlyphAtlas::Clear() {
  for (Page& p : pages_) {
    if (p.texture) glDeleteTextures(1, &p.texture);
  }
  pages_.clear();
  glyphs_.clear();
}

float GlyphAtlas::BucketFor(float pixels) {
  for (float b : kBuckets) {
    if (pixels <= b + 1e-3f) return b;
  }
  return kBuckets.back();
}

bool GlyphAtlas::Place(int w, int h, Page*& page, int& x, int& y) {
  const int pw = w + kPadding, ph = h + kPadding;
  if (pw > kPageSize || ph > kPageSize) return false;
  auto fits = [&](Page& p) {
    if (p.x + pw > kPageSize) {
      p.x = 0;
      p.y += p.rowHeight;
      p.rowHeight = 0;
    }
    if (p.y + ph > kPageSize) return false;
    x = p.x + 1;
    y = p.y + 1;
    p.x += pw;
    p.rowHeight = std::max(p.rowHeight, ph);
    page = &p;
    return true;
  };
  if (!pages_.empty() && fits(pages_.back())) return true;
  if (pages_.size() >= kMaxPages) {
    // Full: start again (whatever this frame still draws is rendered anew).
    Clear();
  }
  Page p;
  glGenTextures(1, &p.texture);
  glBindTexture(GL_TEXTURE_2D, p.texture);
  std::vector<uint8_t> zeros(static_cast<size_t>(kPageSize) * kPageSize, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kPageSize, kPageSize, 0, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // White, with the coverage as alpha, as the UI's shader multiplies the vertex colour by it.
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glBindTexture(GL_TEXTURE_2D, 0);
  pages_.push_back(p);
  return fits(pages_.back());
}

const GlyphAtlas::Glyph* GlyphAtlas::Get(const engine::FontFace& face, uint32_t codepoint, float pixels) {
  const float bucket = BucketFor(pixels);
  const Key key{face.id(), codepoint, static_cast<uint32_t>(bucket)};
  if (auto it = glyphs_.find(key); it != glyphs_.end()) {
    return it->second.texture ? &it->second : nullptr;
  }
  const engine::GlyphBitmap bitmap = face.Rasterize(codepoint, bucket);
  Glyph glyph;
  glyph.bucket = bucket;
  if (bitmap.width > 0 && bitmap.height > 0) {
    Page* page = nullptr;
    int x = 0, y = 0;
    if (Place(bitmap.width, bitmap.height, page, x, y)) {
      glBindTexture(GL_TEXTURE_2D, page->texture);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, bitmap.width, bitmap.height, GL_RED, GL_UNSIGNED_BYTE,
                      bitmap.coverage.data());
      glBindTexture(GL_TEXTURE_2D, 0);
      // Rows go up from the top of the page as uploaded: row 0 is v 0, the bitmap's top.
      const float s = 1.0f / kPageSize;
      glyph.texture = page->texture;
      glyph.uv0 = {x * s, y * s};
      glyph.uv1 = {(x + bitmap.width) * s, (y + bitmap.height) * s};
      glyph.left = static_cast<float>(bitmap.left);
      glyph.top = static_cast<float>(bitmap.top);
      glyph.width = static_cast<float>(bitmap.width);
      glyph.height = static_cast<float>(bitmap.height);
    }
  }
  auto [it, inserted] = glyphs_.emplace(key, glyph);
  return it->second.texture ? &it->second : nullptr;
}

}  // namespace kolvex::app
