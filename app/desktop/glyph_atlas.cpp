#include "app/desktop/glyph_atlas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kolvex::app {

namespace {

constexpr std::array<float, 21> kBuckets = {8,  10, 12, 14, 16, 18,  20,  24,  28,  32, 40,
                                            48, 56, 64, 80, 96, 112, 128, 160, 192, 256};
// How many copies an outline `width` pixels wide puts round its circle, and whether a second
// circle at half its radius is drawn.
struct RingShape {
  int steps;
  bool inner;
};
RingShape RingShapeFor(float width) { return {width > 2.5f ? 16 : 8, width > 1.5f}; }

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
  return Store(key, face.Rasterize(codepoint, bucket), bucket);
}

const GlyphAtlas::Glyph* GlyphAtlas::GetOutline(const engine::FontFace& face, uint32_t codepoint, float pixels,
                                                float width) {
  if (!(width > 0) || !(pixels > 0)) return nullptr;
  const float bucket = BucketFor(pixels);
  // The ring in bucket pixels (the glyph is drawn scaled by pixels / bucket), to an eighth of a
  // pixel: a text whose size moves a little keeps its outline.
  const uint32_t eighths = std::clamp(static_cast<uint32_t>(std::lround(width * bucket / pixels * 8)), 1u, 1u << 20);
  const RingShape ring = RingShapeFor(width);
  const uint32_t shape = (ring.steps == 16 ? 2u : 0u) | (ring.inner ? 1u : 0u);
  const Key key{face.id(), codepoint, static_cast<uint32_t>(bucket), (eighths << 2) | shape | (1u << 31)};
  if (auto it = glyphs_.find(key); it != glyphs_.end()) {
    return it->second.texture ? &it->second : nullptr;
  }
  const engine::GlyphBitmap glyph = face.Rasterize(codepoint, bucket);
  if (glyph.width <= 0 || glyph.height <= 0) return Store(key, glyph, bucket);
  return Store(key, SpreadGlyph(glyph, OutlineRing(width, static_cast<float>(eighths) / 8.0f)), bucket);
}

const GlyphAtlas::Glyph* GlyphAtlas::Store(const Key& key, const engine::GlyphBitmap& bitmap, float bucket) {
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

std::vector<glm::vec2> GlyphAtlas::OutlineRing(float width, float radius) {
  std::vector<glm::vec2> ring;
  if (!(width > 0)) return ring;
  if (!(radius > 0)) radius = width;
  const auto [steps, inner] = RingShapeFor(width);
  ring.reserve(static_cast<size_t>(steps) * (inner ? 2 : 1));
  for (int circle = 0; circle < (inner ? 2 : 1); ++circle) {
    const float r = circle == 0 ? radius : radius * 0.5f;
    for (int i = 0; i < steps; ++i) {
      const float a = 2 * std::numbers::pi_v<float> * (static_cast<float>(i) + (circle == 0 ? 0.0f : 0.5f)) /
                      static_cast<float>(steps);
      ring.emplace_back(std::cos(a) * r, std::sin(a) * r);
    }
  }
  return ring;
}

engine::GlyphBitmap GlyphAtlas::SpreadGlyph(const engine::GlyphBitmap& glyph, const std::vector<glm::vec2>& offsets) {
  engine::GlyphBitmap out;
  if (glyph.width <= 0 || glyph.height <= 0 ||
      glyph.coverage.size() < static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height)) {
    return out;
  }
  float reach = 0;
  for (const glm::vec2& o : offsets) reach = std::max({reach, std::abs(o.x), std::abs(o.y)});
  // One more pixel than the furthest copy, for the filtering's spill.
  const int pad = static_cast<int>(std::ceil(reach)) + 1;
  out.width = glyph.width + 2 * pad;
  out.height = glyph.height + 2 * pad;
  out.left = glyph.left - pad;
  out.top = glyph.top - pad;
  // What each pixel still lets through of what lies under it.
  std::vector<float> through(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 1.0f);
  // The glyph's coverage (0..1) with a ring of empty pixels round it, so every read of the
  // filtering lands inside.
  const int stride = glyph.width + 2;
  std::vector<float> source(static_cast<size_t>(stride) * static_cast<size_t>(glyph.height + 2), 0.0f);
  for (int y = 0; y < glyph.height; ++y) {
    for (int x = 0; x < glyph.width; ++x) {
      source[static_cast<size_t>((y + 1) * stride + x + 1)] =
          glyph.coverage[static_cast<size_t>(y) * static_cast<size_t>(glyph.width) + static_cast<size_t>(x)] *
          (1.0f / 255.0f);
    }
  }
  for (const glm::vec2& o : offsets) {
    // The copy's texel (i, j) centred at out pixel (pad + o + i + 0.5): out pixel (x, y) reads
    // the glyph at (x - pad - o), between texels x + ix and x + ix + 1 (fx of the way).
    const float sx = -static_cast<float>(pad) - o.x, sy = -static_cast<float>(pad) - o.y;
    const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
    const float fx = sx - static_cast<float>(ix), fy = sy - static_cast<float>(iy);
    const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    // Only the pixels the copy reaches: those reading a texel of the glyph.
    const int x0 = std::max(0, -ix - 1), x1 = std::min(out.width, glyph.width - ix);
    const int y0 = std::max(0, -iy - 1), y1 = std::min(out.height, glyph.height - iy);
    for (int y = y0; y < y1; ++y) {
      float* row = through.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width);
      // Texel (x + ix, y + iy) of the glyph is source[(y + iy + 1) * stride + x + ix + 1].
      const float* top = source.data() + (y + iy + 1) * stride + x0 + ix + 1;
      const float* bottom = top + stride;
      float* at = row + x0;
      for (int i = 0, n = x1 - x0; i < n; ++i) {
        const float a = w00 * top[i] + w10 * top[i + 1] + w01 * bottom[i] + w11 * bottom[i + 1];
        at[i] *= 1.0f - a;
      }
    }
  }
  out.coverage.resize(through.size());
  for (size_t i = 0; i < through.size(); ++i) {
    out.coverage[i] = static_cast<uint8_t>(std::lround(std::clamp(1.0f - through[i], 0.0f, 1.0f) * 255.0f));
  }
  return out;
}

}  // namespace kolvex::app
