#include "app/desktop/ui_renderer.h"

#include <imgui.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "app/desktop/gl_textures.h"
#include "engine/render/texture.h"
#include "engine/ui/font.h"

namespace kolvex::app {

namespace {

// Vertices per batch, below what 16-bit indices reach.
constexpr int kBatch = 60000;

ImU32 ToImColor(const engine::Color& c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                               std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f)));
}

ImVec2 V(glm::vec2 p) { return ImVec2(p.x, p.y); }

ImTextureID Id(GLuint name) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(name)); }

// The UTF-8 bytes of one code point.
int Utf8(uint32_t cp, char out[5]) {
  int n = 0;
  if (cp < 0x80) {
    out[n++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    out[n++] = static_cast<char>(0xC0 | (cp >> 6));
    out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out[n++] = static_cast<char>(0xE0 | (cp >> 12));
    out[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out[n++] = static_cast<char>(0xF0 | (cp >> 18));
    out[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  out[n] = 0;
  return n;
}

// Pictures at least this big (window pixels) are drawn without blending when opaque: below it
// the draw's state changes cost more than the blending.
constexpr float kSolidArea = 256 * 256;

// An image drawn as one upright rectangle: its bounds on the window and the texture places of
// its left and right (u) and top and bottom (v) edges.
struct UprightQuad {
  glm::vec2 lo{0.0f}, hi{0.0f};
  float u[2] = {0, 0}, v[2] = {0, 0};
};

// The rectangle when the item's six corners all lie on its bounds' corners, u follows x alone and
// v y alone, and its two triangles fill it (each leaves one corner out, the two opposite ones).
std::optional<UprightQuad> Upright(const UiItem& item) {
  if (item.kind != UiItem::Kind::Image || item.vertices.size() != 6) return std::nullopt;
  UprightQuad q;
  q.lo = q.hi = item.vertices[0].position;
  for (const UiVertex& v : item.vertices) {
    q.lo = glm::min(q.lo, v.position);
    q.hi = glm::max(q.hi, v.position);
  }
  std::optional<float> u[2], t[2];
  int missing[2] = {0, 0};
  for (int triangle = 0; triangle < 2; ++triangle) {
    unsigned seen = 0;  // corner bits: 1 right, 2 bottom
    for (int k = 0; k < 3; ++k) {
      const UiVertex& v = item.vertices[static_cast<size_t>(triangle * 3 + k)];
      const int x = v.position.x == q.lo.x ? 0 : v.position.x == q.hi.x ? 1 : -1;
      const int y = v.position.y == q.lo.y ? 0 : v.position.y == q.hi.y ? 1 : -1;
      if (x < 0 || y < 0) return std::nullopt;
      if ((u[x] && *u[x] != v.uv.x) || (t[y] && *t[y] != v.uv.y)) return std::nullopt;
      u[x] = v.uv.x;
      t[y] = v.uv.y;
      seen |= 1u << (x | (y << 1));
    }
    if (std::popcount(seen) != 3) return std::nullopt;
    missing[triangle] = std::countr_zero(~seen & 0xFu);
  }
  // Opposite corners differ in both bits.
  if ((missing[0] ^ missing[1]) != 3 || !u[0] || !u[1] || !t[0] || !t[1]) return std::nullopt;
  q.u[0] = *u[0];
  q.u[1] = *u[1];
  q.v[0] = *t[0];
  q.v[1] = *t[1];
  return q;
}

// Whether an image's texture is drawn at least as big as it is: a plain picture (one upright
// quad, a texture of its own) whose texels are a pixel apart or more along both axes. Anything
// else counts as minified.
bool NotMinified(const UiItem& item) {
  if (item.renderTexture || !item.texture) return false;
  const float tw = static_cast<float>(item.texture->width()), th = static_cast<float>(item.texture->height());
  const std::optional<UprightQuad> q = Upright(item);
  if (!q || !(tw > 0) || !(th > 0)) return false;
  constexpr float kSlack = 1.001f;
  return std::abs(q->u[1] - q->u[0]) * tw <= (q->hi.x - q->lo.x) * kSlack &&
         std::abs(q->v[1] - q->v[0]) * th <= (q->hi.y - q->lo.y) * kSlack;
}

float Area(const UiItem& item) { return std::max(0.0f, item.max.x - item.min.x) * std::max(0.0f, item.max.y - item.min.y); }

}  // namespace

UiRenderer::UiRenderer() {
  white_ = engine::Texture2D::Create(1, 1);
  white_->filterMode = engine::FilterMode::Point;
  white_->Fill(engine::Color::white);
  white_->Apply();
}

UiRenderer::~UiRenderer() {
  if (linear_) glDeleteSamplers(1, &linear_);
}

void UiRenderer::LoadFont() {
  // Loads the default family now (a missing one is logged with every file tried), so the first
  // frame does not wait for it.
  if (engine::Font::Find()->empty()) fallback_ = ImGui::GetIO().Fonts->AddFontDefault();
}

void UiRenderer::Draw(const std::vector<UiItem>& items, GlTextures& textures, ImDrawList& list, size_t first) {
  for (size_t i = first; i < items.size(); ++i) {
    const UiItem& item = items[i];
    list.PushClipRect(V(item.clipMin), V(item.clipMax), true);
    if (item.kind == UiItem::Kind::Text) {
      DrawText(item, list);
    } else {
      // A large opaque picture replaces what lies under it: drawn without blending, which
      // leaves the same pixels and spares reading the ones under it. A large picture drawn no
      // smaller than its texture reads its largest mipmap alone, as the texture's own filter
      // does when magnifying, without working out a level per pixel.
      const bool large = Area(item) >= kSolidArea;
      const bool solid = large && Opaque(item, textures);
      const bool sharp = large && !item.blur && NotMinified(item);
      if (solid) list.AddCallback([](const ImDrawList*, const ImDrawCmd*) { glDisable(GL_BLEND); }, nullptr);
      if (sharp) {
        if (!linear_) {
          glGenSamplers(1, &linear_);
          glSamplerParameteri(linear_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
          glSamplerParameteri(linear_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
          glSamplerParameteri(linear_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
          glSamplerParameteri(linear_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        list.AddCallback(
            [](const ImDrawList*, const ImDrawCmd* cmd) {
              glBindSampler(0, static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd->UserCallbackData)));
            },
            reinterpret_cast<void*>(static_cast<intptr_t>(linear_)));
      }
      DrawImage(item, textures, list);
      if (solid || sharp) list.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    }
    list.PopClipRect();
  }
}

bool UiRenderer::Opaque(const UiItem& item, GlTextures& textures) {
  if (item.kind != UiItem::Kind::Image || item.blur > 0 || item.renderTexture || !item.texture) return false;
  if (item.vertices.empty() || !textures.Get(item.texture) || !textures.Opaque(*item.texture)) return false;
  // Alphas that round to 255 when drawn.
  constexpr float kFull = 1.0f - 1.0f / 512.0f;
  for (const UiVertex& v : item.vertices) {
    if (!(v.color.a >= kFull)) return false;
  }
  return true;
}

std::optional<size_t> UiRenderer::LastCover(const std::vector<UiItem>& items, glm::vec2 size, GlTextures& textures) {
  for (size_t i = items.size(); i-- > 0;) {
    const UiItem& item = items[i];
    // One rectangle over the whole window, no mask cutting it.
    if (item.clipMin.x > 0 || item.clipMin.y > 0 || item.clipMax.x < size.x || item.clipMax.y < size.y) continue;
    const std::optional<UprightQuad> q = Upright(item);
    if (!q || q->lo.x > 0 || q->lo.y > 0 || q->hi.x < size.x || q->hi.y < size.y) continue;
    if (Opaque(item, textures)) return i;
  }
  return std::nullopt;
}

void UiRenderer::DrawImage(const UiItem& item, GlTextures& textures, ImDrawList& list) {
  if (item.vertices.empty()) return;
  GLuint texture = 0;
  if (item.blur > 0) {
    if (item.renderTexture) {
      texture = textures.Blurred(item.renderTexture, item.blur);
    } else if (item.texture) {
      texture = textures.Blurred(item.texture, item.blur);
    }
  }
  // Sharp when not blurred, or when the blur can't be made.
  if (!texture && item.renderTexture) texture = textures.Get(item.renderTexture);
  if (!texture && item.texture) texture = textures.Get(item.texture);
  // No texture, or one that cannot be shown: the colour alone.
  if (!texture) texture = textures.Get(white_);
  list.PushTextureID(Id(texture));
  const int total = static_cast<int>(item.vertices.size());
  for (int start = 0; start < total; start += kBatch) {
    const int n = std::min(kBatch, total - start);
    list.PrimReserve(n, n);
    for (int i = 0; i < n; ++i) {
      const UiVertex& v = item.vertices[static_cast<size_t>(start + i)];
      list.PrimWriteIdx(static_cast<ImDrawIdx>(list._VtxCurrentIdx));
      list.PrimWriteVtx(V(v.position), ImVec2(v.uv.x, v.uv.y), ToImColor(v.color));
    }
  }
  list.PopTextureID();
}

void UiRenderer::DrawGlyphs(const UiItem& item, glm::vec2 offset, const engine::Color* color, ImDrawList& list,
                            float outline) {
  GLuint current = 0;
  // ImGui's bitmap font has no outline glyphs: its copies go around the ring.
  std::vector<glm::vec2> ring;
  for (const UiGlyph& g : item.glyphs) {
    const ImU32 col = ToImColor(color ? *color : g.color);
    if (!g.face) {
      // No font file: ImGui's bitmap font at the text's size.
      char bytes[5];
      const int n = Utf8(g.codepoint, bytes);
      ImFont* font = fallback_ ? fallback_ : ImGui::GetFont();
      if (outline > 0 && ring.empty()) ring = GlyphAtlas::OutlineRing(outline);
      for (size_t i = 0; i < (outline > 0 ? ring.size() : 1); ++i) {
        const glm::vec2 at = g.pen + offset + (outline > 0 ? ring[i] : glm::vec2(0.0f));
        list.AddText(font, g.pixels, ImVec2(at.x, at.y - g.pixels * 0.8f), col, bytes, bytes + n);
      }
      current = 0;  // AddText switched the texture
      continue;
    }
    const GlyphAtlas::Glyph* glyph = outline > 0 ? glyphs_.GetOutline(*g.face, g.codepoint, g.pixels, outline)
                                                 : glyphs_.Get(*g.face, g.codepoint, g.pixels);
    if (!glyph) continue;
    if (glyph->texture != current) {
      if (current) list.PopTextureID();
      list.PushTextureID(Id(glyph->texture));
      current = glyph->texture;
    }
    const float k = g.pixels / glyph->bucket;
    glm::vec2 pen = g.pen + offset;
    // Drawn at the size it was rendered: on whole pixels, as sharp as the font is.
    if (std::abs(k - 1) < 1e-4f) pen = glm::round(pen);
    const ImVec2 a(pen.x + glyph->left * k, pen.y + glyph->top * k);
    const ImVec2 b(a.x + glyph->width * k, a.y + glyph->height * k);
    list.PrimReserve(6, 4);
    list.PrimRectUV(a, b, V(glyph->uv0), V(glyph->uv1), col);
  }
  if (current) list.PopTextureID();
}

void UiRenderer::DrawText(const UiItem& item, ImDrawList& list) {
  if (item.shadowColor.a > 0 && (item.shadowOffset.x != 0 || item.shadowOffset.y != 0)) {
    DrawGlyphs(item, item.shadowOffset, &item.shadowColor, list);
  }
  // The outline under the glyphs: each glyph's ring of copies made once into a glyph of its own.
  if (item.outlineColor.a > 0 && item.outlineWidth > 0) DrawGlyphs(item, {0, 0}, &item.outlineColor, list, item.outlineWidth);
  DrawGlyphs(item, {0, 0}, nullptr, list);
}

}  // namespace kolvex::app
