#include "app/desktop/ui_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "app/desktop/ui_world_view.h"
#include "engine/game_object.h"
#include "engine/gui.h"
#include "engine/render/material.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace kolvex::app {

glm::vec2 ScreenToWindow(glm::vec2 screen, glm::vec2 screenSize, glm::vec2 windowSize) {
  const float sx = screenSize.x > 0 ? windowSize.x / screenSize.x : 1.0f;
  const float sy = screenSize.y > 0 ? windowSize.y / screenSize.y : 1.0f;
  return {screen.x * sx, (screenSize.y - screen.y) * sy};
}

namespace {

using engine::Color;
using engine::Image;

// The engine's layer of the screen's own UI.
constexpr int kUiLayer = 5;

// More tiles than this in one image are drawn stretched instead.
constexpr int kMaxTiles = 4096;

// An element's rectangle in the window: its top-left corner and the window vectors of one local
// pixel to the right and one down, so rotated and mirrored elements keep their shape.
struct Frame {
  glm::vec2 origin{0.0f};
  glm::vec2 right{1.0f, 0.0f};
  glm::vec2 down{0.0f, 1.0f};
  float width = 0;
  float height = 0;
  glm::vec2 At(float x, float y) const { return origin + right * x + down * y; }
  Frame Sub(float x, float y, float w, float h) const {
    Frame f = *this;
    f.origin = At(x, y);
    f.width = w;
    f.height = h;
    return f;
  }
};

Frame FrameOf(const UiItem& item) {
  Frame f;
  f.origin = item.corners[0];
  const glm::vec2 r = item.corners[1] - item.corners[0];
  const glm::vec2 d = item.corners[3] - item.corners[0];
  f.width = glm::length(r);
  f.height = glm::length(d);
  if (f.width > 0) f.right = r / f.width;
  if (f.height > 0) f.down = d / f.height;
  return f;
}

// Texture coordinates of a sprite's rectangle: left, right, bottom, top.
struct UvRect {
  float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
};

UvRect SpriteUv(const engine::Sprite& sprite) {
  UvRect uv;
  const engine::Texture2D* t = sprite.texture.get();
  if (!t || t->width() <= 0 || t->height() <= 0) return uv;
  const float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
  uv.u0 = sprite.rect.x / w;
  uv.u1 = (sprite.rect.x + sprite.rect.width) / w;
  uv.v0 = sprite.rect.y / h;
  uv.v1 = (sprite.rect.y + sprite.rect.height) / h;
  return uv;
}

// A quad from local (x0, y0) to (x1, y1), y down; `top` and `bottom` are the v of its top and
// bottom edges.
void Quad(std::vector<UiVertex>& out, const Frame& f, float x0, float y0, float x1, float y1, float u0, float u1,
          float top, float bottom, const Color& c) {
  if (x1 <= x0 || y1 <= y0) return;
  const UiVertex tl{f.At(x0, y0), {u0, top}, c}, tr{f.At(x1, y0), {u1, top}, c};
  const UiVertex br{f.At(x1, y1), {u1, bottom}, c}, bl{f.At(x0, y1), {u0, bottom}, c};
  out.insert(out.end(), {tl, tr, br, tl, br, bl});
}

// A span along one axis with the texture coordinates at its ends.
struct Span {
  float a, b, ta, tb;
};

// The spans of an axis `length` long whose border pieces keep `lo` and `hi` (already shrunk to
// fit) and whose middle is stretched, or repeated every `tile` when `tile` > 0. Texture
// coordinates run from t0 to t1 with the borders ending at tLo and tHi. `fromEnd` lays the tiles
// from the far end of the axis (the bottom of a y-down axis).
std::vector<Span> AxisSpans(float length, float lo, float hi, float t0, float tLo, float tHi, float t1, float tile,
                            bool fromEnd) {
  std::vector<Span> spans;
  if (lo > 0) spans.push_back({0, lo, t0, tLo});
  const float a = lo, b = length - hi;
  if (b > a) {
    if (tile <= 0 || (b - a) / tile > kMaxTiles) {
      spans.push_back({a, b, tLo, tHi});
    } else {
      std::vector<Span> middle;
      for (float p = 0; p < b - a - 1e-4f; p += tile) {
        const float len = std::min(tile, b - a - p);
        const float part = len / tile;
        if (!fromEnd) {
          middle.push_back({a + p, a + p + len, tLo, tLo + (tHi - tLo) * part});
        } else {
          // From the far end: the cut tile is the one nearest the start, cut off at its far side.
          middle.push_back({b - p - len, b - p, tHi - (tHi - tLo) * part, tHi});
        }
      }
      if (fromEnd) std::reverse(middle.begin(), middle.end());
      spans.insert(spans.end(), middle.begin(), middle.end());
    }
  }
  if (hi > 0) spans.push_back({length - hi, length, tHi, t1});
  return spans;
}

// Sliced and tiled images: the border at its size (shrunk evenly when the rectangle is smaller
// than the two borders), the middle stretched or repeated.
void SlicedOrTiled(std::vector<UiVertex>& out, const Frame& f, const engine::Sprite& sprite, glm::vec2 scale,
                   bool tiled, const Color& c) {
  const UvRect uv = SpriteUv(sprite);
  const float ppu = sprite.pixelsPerUnit > 0 ? sprite.pixelsPerUnit : 1.0f;
  const glm::vec4 b = sprite.border;  // left, bottom, right, top (texture pixels)
  float left = b.x / ppu * scale.x, right = b.z / ppu * scale.x;
  float top = b.w / ppu * scale.y, bottom = b.y / ppu * scale.y;
  if (left + right > f.width && left + right > 0) {
    const float k = f.width / (left + right);
    left *= k;
    right *= k;
  }
  if (top + bottom > f.height && top + bottom > 0) {
    const float k = f.height / (top + bottom);
    top *= k;
    bottom *= k;
  }
  const engine::Texture2D* t = sprite.texture.get();
  const float tw = t && t->width() > 0 ? static_cast<float>(t->width()) : 1.0f;
  const float th = t && t->height() > 0 ? static_cast<float>(t->height()) : 1.0f;
  const float uLo = uv.u0 + b.x / tw, uHi = uv.u1 - b.z / tw;
  const float vTop = uv.v1 - b.w / th, vBottom = uv.v0 + b.y / th;
  float tileW = 0, tileH = 0;
  if (tiled) {
    tileW = std::max(0.0f, (sprite.rect.width - b.x - b.z) / ppu * scale.x);
    tileH = std::max(0.0f, (sprite.rect.height - b.y - b.w) / ppu * scale.y);
    if (tileW <= 0 || tileH <= 0) tileW = tileH = 0;
  }
  const std::vector<Span> xs = AxisSpans(f.width, left, right, uv.u0, uLo, uHi, uv.u1, tileW, false);
  // y runs down, v up: the top border is v1 .. vTop.
  const std::vector<Span> ys = AxisSpans(f.height, top, bottom, uv.v1, vTop, vBottom, uv.v0, tileH, true);
  for (const Span& y : ys) {
    for (const Span& x : xs) Quad(out, f, x.a, y.a, x.b, y.b, x.ta, x.tb, y.ta, y.tb, c);
  }
}

// Where a ray from `c` in direction `d` leaves the unit square.
glm::vec2 ExitOfUnitSquare(glm::vec2 c, glm::vec2 d) {
  float t = 1e9f;
  if (d.x > 1e-7f) t = std::min(t, (1 - c.x) / d.x);
  if (d.x < -1e-7f) t = std::min(t, -c.x / d.x);
  if (d.y > 1e-7f) t = std::min(t, (1 - c.y) / d.y);
  if (d.y < -1e-7f) t = std::min(t, -c.y / d.y);
  return c + d * std::max(0.0f, t);
}

// Radial fills: the filled part of the unit square (y up) as a fan around its centre, which is
// the square's middle (360), the middle of the origin's edge (180) or the origin's corner (90).
// Origins: 360 bottom, right, top, left; 180 bottom, left, top, right; 90 bottom left, top left,
// top right, bottom right. Clockwise fills turn the way a clock's hands do on screen.
std::vector<glm::vec2> RadialFan(Image::FillMethod method, int origin, bool clockwise, float amount) {
  origin = ((origin % 4) + 4) % 4;
  glm::vec2 centre;
  float start = 0, sweep = 0;  // degrees, counter-clockwise positive (y up)
  const float o = static_cast<float>(origin);
  switch (method) {
    case Image::FillMethod::Radial90: {
      static const glm::vec2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      centre = corners[origin];
      start = clockwise ? 90 - 90 * o : -90 * o;
      sweep = 90 * amount;
      break;
    }
    case Image::FillMethod::Radial180: {
      static const glm::vec2 edges[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
      centre = edges[origin];
      start = clockwise ? 180 - 90 * o : -90 * o;
      sweep = 180 * amount;
      break;
    }
    default:
      centre = {0.5f, 0.5f};
      start = -90 + 90 * o;
      sweep = 360 * amount;
      break;
  }
  if (clockwise) sweep = -sweep;
  const float deg = std::numbers::pi_v<float> / 180;
  auto dir = [&](float a) { return glm::vec2(std::cos(a * deg), std::sin(a * deg)); };
  // Boundary points: the start, every square corner the sweep passes, the end.
  std::vector<float> angles{start};
  static const glm::vec2 squareCorners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<float> passed;
  for (const glm::vec2& k : squareCorners) {
    const glm::vec2 v = k - centre;
    if (glm::length(v) < 1e-6f) continue;
    float a = std::atan2(v.y, v.x) / deg;
    // The corner's angle measured from the start along the sweep's direction, in 0..360.
    float along = clockwise ? start - a : a - start;
    along = std::fmod(std::fmod(along, 360.0f) + 360.0f, 360.0f);
    if (along > 1e-3f && along < std::abs(sweep) - 1e-3f) passed.push_back(along);
  }
  std::sort(passed.begin(), passed.end());
  for (float along : passed) angles.push_back(clockwise ? start - along : start + along);
  angles.push_back(start + sweep);
  std::vector<glm::vec2> fan{centre};
  for (float a : angles) fan.push_back(ExitOfUnitSquare(centre, dir(a)));
  return fan;
}

void Filled(std::vector<UiVertex>& out, const Frame& f, const UvRect& uv, const Image& image, const Color& c) {
  const float amount = image.fillAmount();
  const float du = uv.u1 - uv.u0, dv = uv.v1 - uv.v0;
  switch (image.fillMethod) {
    case Image::FillMethod::Horizontal: {
      const float w = f.width * amount;
      if (image.fillOrigin == 1) {
        Quad(out, f, f.width - w, 0, f.width, f.height, uv.u1 - du * amount, uv.u1, uv.v1, uv.v0, c);
      } else {
        Quad(out, f, 0, 0, w, f.height, uv.u0, uv.u0 + du * amount, uv.v1, uv.v0, c);
      }
      return;
    }
    case Image::FillMethod::Vertical: {
      const float h = f.height * amount;
      if (image.fillOrigin == 1) {  // from the top
        Quad(out, f, 0, 0, f.width, h, uv.u0, uv.u1, uv.v1, uv.v1 - dv * amount, c);
      } else {
        Quad(out, f, 0, f.height - h, f.width, f.height, uv.u0, uv.u1, uv.v0 + dv * amount, uv.v0, c);
      }
      return;
    }
    default: {
      if (amount >= 1) {
        Quad(out, f, 0, 0, f.width, f.height, uv.u0, uv.u1, uv.v1, uv.v0, c);
        return;
      }
      const std::vector<glm::vec2> fan = RadialFan(image.fillMethod, image.fillOrigin, image.fillClockwise, amount);
      auto vertex = [&](glm::vec2 n) {
        return UiVertex{f.At(n.x * f.width, (1 - n.y) * f.height), {uv.u0 + n.x * du, uv.v0 + n.y * dv}, c};
      };
      for (size_t i = 1; i + 1 < fan.size(); ++i) {
        out.push_back(vertex(fan[0]));
        out.push_back(vertex(fan[i]));
        out.push_back(vertex(fan[i + 1]));
      }
      return;
    }
  }
}

// The frame shrunk to the sprite's aspect, centred (preserveAspect).
Frame KeepAspect(const Frame& f, const engine::Sprite& sprite) {
  const glm::vec2 native = sprite.size();
  if (native.x <= 0 || native.y <= 0 || f.width <= 0 || f.height <= 0) return f;
  const float aspect = native.x / native.y;
  if (f.width / f.height > aspect) {
    const float w = f.height * aspect;
    return f.Sub((f.width - w) * 0.5f, 0, w, f.height);
  }
  const float h = f.width / aspect;
  return f.Sub(0, (f.height - h) * 0.5f, f.width, h);
}

void ClipOfMasks(const engine::UiDrawList& list, const engine::UiDrawItem& item, glm::vec2 screenSize,
                 glm::vec2 windowSize, UiItem& out) {
  out.clipMin = {0, 0};
  out.clipMax = windowSize;
  for (int m = item.mask; m >= 0 && m < static_cast<int>(list.masks.size()); m = list.masks[static_cast<size_t>(m)].parent) {
    const engine::RectTransform* rt = list.masks[static_cast<size_t>(m)].rect;
    if (!rt) continue;
    const engine::Rect r = rt->worldRect();
    const glm::vec2 a = ScreenToWindow({r.xMin(), r.yMax()}, screenSize, windowSize);
    const glm::vec2 b = ScreenToWindow({r.xMax(), r.yMin()}, screenSize, windowSize);
    out.clipMin = glm::max(out.clipMin, a);
    out.clipMax = glm::min(out.clipMax, b);
  }
}

void SetCorners(UiItem& item, const std::array<glm::vec2, 4>& corners) {
  item.corners = corners;
  item.min = item.max = corners[0];
  for (const glm::vec2& p : corners) {
    item.min = glm::min(item.min, p);
    item.max = glm::max(item.max, p);
  }
}

// Window pixels per canvas unit along the element's own axes.
glm::vec2 ScaleOf(const Frame& f, const engine::RectTransform& rt, float fallback) {
  const engine::Rect r = rt.rect();
  return {r.width > 0 ? f.width / r.width : fallback, r.height > 0 ? f.height / r.height : fallback};
}

// The material's base map of an image without a sprite (a capture shown through it); false when
// it has none.
bool BuildMaterialMap(const engine::Image& image, const Frame& f, glm::vec2 scale, glm::vec2 windowSize,
                      UiItem& item) {
  const engine::Material* material = image.material.get();
  if (image.sprite() || !material) return false;
  static const int baseMap = engine::Shader::PropertyToID("_BaseMap");
  static const int baseColor = engine::Shader::PropertyToID("_BaseColor");
  static const int blurRadius = engine::Shader::PropertyToID("_BlurRadius");
  const std::shared_ptr<engine::Texture> texture = material->GetTexture(baseMap);
  if (!texture) return false;
  for (const auto& [id, color] : material->colors()) {
    if (id == baseColor) item.color = item.color * color;
  }
  // The blur in the texture's pixels: canvas units to window pixels, then to the texture's.
  const float blur = material->GetFloat(blurRadius);
  if (blur > 0 && std::isfinite(blur)) {
    const bool screen = std::dynamic_pointer_cast<engine::RenderTexture>(texture) != nullptr;
    const float spanPixels = screen ? windowSize.y : f.height;
    if (spanPixels > 0) item.blur = blur * scale.y * static_cast<float>(texture->height()) / spanPixels;
  }
  if (auto rt = std::dynamic_pointer_cast<engine::RenderTexture>(texture)) {
    // A capture of the screen: each corner samples the texture where it stands on the window.
    item.renderTexture = std::move(rt);
    auto uv = [&](glm::vec2 p) {
      return glm::vec2(windowSize.x > 0 ? p.x / windowSize.x : 0, windowSize.y > 0 ? 1 - p.y / windowSize.y : 0);
    };
    const glm::vec2 tl = f.At(0, 0), tr = f.At(f.width, 0), br = f.At(f.width, f.height), bl = f.At(0, f.height);
    const UiVertex a{tl, uv(tl), item.color}, b{tr, uv(tr), item.color}, c{br, uv(br), item.color},
        d{bl, uv(bl), item.color};
    item.vertices.insert(item.vertices.end(), {a, b, c, a, c, d});
    return true;
  }
  auto t2 = std::dynamic_pointer_cast<engine::Texture2D>(texture);
  if (!t2) return false;
  item.texture = std::move(t2);
  Quad(item.vertices, f, 0, 0, f.width, f.height, 0, 1, 1, 0, item.color);
  return true;
}

void BuildImage(const engine::Image& image, const Frame& frame, glm::vec2 scale, UiItem& item) {
  const engine::Sprite* sprite = image.sprite().get();
  if (sprite && sprite->texture) item.texture = sprite->texture;
  const UvRect uv = sprite ? SpriteUv(*sprite) : UvRect{};
  const bool hasBorder = sprite && (sprite->border.x > 0 || sprite->border.y > 0 || sprite->border.z > 0 || sprite->border.w > 0);
  switch (image.type) {
    case Image::Type::Sliced:
      if (sprite && hasBorder) {
        SlicedOrTiled(item.vertices, frame, *sprite, scale, false, item.color);
        return;
      }
      break;
    case Image::Type::Tiled:
      if (sprite) {
        SlicedOrTiled(item.vertices, frame, *sprite, scale, true, item.color);
        return;
      }
      break;
    case Image::Type::Filled:
      Filled(item.vertices, image.preserveAspect && sprite ? KeepAspect(frame, *sprite) : frame, uv, image, item.color);
      return;
    case Image::Type::Simple:
      break;
  }
  const Frame f = image.preserveAspect && sprite ? KeepAspect(frame, *sprite) : frame;
  Quad(item.vertices, f, 0, 0, f.width, f.height, uv.u0, uv.u1, uv.v1, uv.v0, item.color);
}

void BuildRawImage(const engine::RawImage& raw, const Frame& f, UiItem& item) {
  const std::shared_ptr<engine::Texture>& texture = raw.texture();
  if (auto t2 = std::dynamic_pointer_cast<engine::Texture2D>(texture)) item.texture = std::move(t2);
  if (auto rt = std::dynamic_pointer_cast<engine::RenderTexture>(texture)) item.renderTexture = std::move(rt);
  const engine::Rect& r = raw.uvRect;
  Quad(item.vertices, f, 0, 0, f.width, f.height, r.x, r.x + r.width, r.y + r.height, r.y, item.color);
}

// The outline and shadow of a text's "Kolvex/Text" material, scaled to the window.
void TextEffects(const engine::Material* material, float alpha, float scale, UiItem& item) {
  if (!material || !material->shader() || material->shader()->name() != "Kolvex/Text") return;
  item.outlineColor = material->GetColor("_OutlineColor");
  item.outlineColor.a *= alpha;
  item.outlineWidth = std::max(0.0f, material->GetFloat("_OutlineWidth")) * scale;
  item.shadowColor = material->GetColor("_ShadowColor");
  item.shadowColor.a *= alpha;
  // The material's offset is in canvas units with y up; the window's y runs down.
  item.shadowOffset = glm::vec2(material->GetFloat("_ShadowOffsetX"), -material->GetFloat("_ShadowOffsetY")) * scale;
}

// The glyphs of a layout placed in the frame; inline sprites are appended to `out` as images
// after the text.
void PlaceGlyphs(const engine::TextLayout& layout, const Frame& f, glm::vec2 scale, const Color& textColor,
                 float tintAlpha, const engine::Color& tint, UiItem& text, std::vector<UiItem>& out) {
  text.glyphs.reserve(layout.glyphs.size());
  for (const engine::LaidGlyph& g : layout.glyphs) {
    UiGlyph glyph;
    glyph.face = g.face;
    glyph.codepoint = g.codepoint;
    glyph.pixels = g.size * scale.y;
    glyph.pen = f.At(g.pen.x * scale.x, g.pen.y * scale.y);
    if (g.color) {
      glyph.color = *g.color * tint;
      glyph.color.a = g.color->a * tintAlpha;
    } else {
      glyph.color = textColor;
    }
    text.glyphs.push_back(glyph);
  }
  for (const engine::LaidSprite& s : layout.sprites) {
    UiItem icon;
    icon.kind = UiItem::Kind::Image;
    icon.graphic = text.graphic;
    icon.clipMin = text.clipMin;
    icon.clipMax = text.clipMax;
    const Frame sf = f.Sub(s.rect.x * scale.x, s.rect.y * scale.y, s.rect.width * scale.x, s.rect.height * scale.y);
    SetCorners(icon, {sf.At(0, 0), sf.At(sf.width, 0), sf.At(sf.width, sf.height), sf.At(0, sf.height)});
    // Icons keep their own colours; they fade with the text.
    icon.color = Color(1, 1, 1, textColor.a);
    icon.texture = s.sprite->texture;
    const UvRect uv = SpriteUv(*s.sprite);
    Quad(icon.vertices, sf, 0, 0, sf.width, sf.height, uv.u0, uv.u1, uv.v1, uv.v0, icon.color);
    out.push_back(std::move(icon));
  }
}

void AddGuiLabels(glm::vec2 screenSize, glm::vec2 windowSize, std::vector<UiItem>& out) {
  if (!engine::Application::Exists()) return;
  const float sx = screenSize.x > 0 ? windowSize.x / screenSize.x : 1.0f;
  const float sy = screenSize.y > 0 ? windowSize.y / screenSize.y : 1.0f;
  for (const engine::GuiLabel& label : engine::GUI::labels()) {
    Frame f;
    f.origin = {label.rect.x * sx, label.rect.y * sy};
    f.width = label.rect.width * sx;
    f.height = label.rect.height * sy;
    UiItem back;
    back.clipMin = {0, 0};
    back.clipMax = windowSize;
    SetCorners(back, {f.At(0, 0), f.At(f.width, 0), f.At(f.width, f.height), f.At(0, f.height)});
    if (const std::shared_ptr<engine::Texture2D>& bg = label.style.normal.background) {
      back.texture = bg;
      Quad(back.vertices, f, 0, 0, f.width, f.height, 0, 1, 1, 0, back.color);
      out.push_back(back);
    }
    if (label.text.empty()) continue;
    engine::TextSettings s;
    const std::shared_ptr<const engine::Font> font = engine::Font::Find(label.style.font);
    s.font = font.get();
    s.fontSize = label.style.fontSize > 0 ? static_cast<float>(label.style.fontSize) : kGuiDefaultFontPixels;
    s.alignment = label.style.alignment;
    s.richText = false;
    s.horizontalOverflow = label.style.wordWrap ? engine::HorizontalWrapMode::Wrap : engine::HorizontalWrapMode::Overflow;
    s.extents = {label.rect.width, label.rect.height};
    UiItem text = back;
    text.kind = UiItem::Kind::Text;
    text.texture.reset();
    text.vertices.clear();
    text.color = label.style.normal.textColor;
    if (text.color.a <= 0) continue;
    PlaceGlyphs(engine::LayoutText(label.text, s), f, {sx, sy}, text.color, text.color.a, engine::Color::white, text, out);
    out.push_back(std::move(text));
  }
}

}  // namespace

void BuildUiView(glm::vec2 windowSize, std::vector<UiItem>& out, std::optional<uint32_t> captureLayers) {
  out.clear();
  const glm::vec2 screenSize(static_cast<float>(engine::Screen::width()),
                             static_cast<float>(engine::Screen::height()));
  if (engine::EventSystem* es = engine::EventSystem::Find()) {
    engine::UiDrawList list;
    std::vector<UiItem> icons;
    // World-space canvases stand in the 3-D scene: they are drawn first, under every overlay,
    // projected through the scene's camera (none without one).
    std::vector<engine::Canvas*> canvases = es->rootCanvases();
    std::stable_partition(canvases.begin(), canvases.end(), [](const engine::Canvas* c) {
      return c->renderMode() == engine::RenderMode::WorldSpace;
    });
    const engine::Camera* worldCamera = WorldCanvasCamera();
    // A capture sees its layers of the screen-space canvases, never the screen's own UI layer.
    const uint32_t captured = captureLayers ? *captureLayers & ~(1u << kUiLayer) : ~0u;
    for (engine::Canvas* canvas : canvases) {
      const bool inWorld = canvas->renderMode() == engine::RenderMode::WorldSpace;
      if (inWorld && (!worldCamera || captureLayers)) continue;
      std::optional<WorldCanvasProjection> world;
      if (inWorld) world.emplace(*worldCamera, windowSize);
      list.Clear();
      es->CollectDrawList(*canvas, list);
      const float canvasScale = canvas->scaleFactor() * (screenSize.y > 0 ? windowSize.y / screenSize.y : 1.0f);
      for (const engine::UiDrawItem& d : list.items) {
        const engine::Graphic& g = *d.graphic;
        if (captureLayers && !((captured >> (g.gameObject().layer() & 31)) & 1u)) continue;
        const engine::RectTransform* rt = d.rect ? d.rect : g.rectTransform();
        if (!rt) continue;
        UiItem item;
        item.graphic = &g;
        const float groupAlpha = list.Alpha(d);
        item.color = g.tintedColor();
        item.color.a *= groupAlpha;
        if (item.color.a <= 0) continue;
        float unitPixels = canvasScale;
        if (world) {
          std::array<glm::vec2, 4> corners{};
          if (!world->Corners(*rt, corners)) continue;
          SetCorners(item, corners);
          unitPixels = world->PixelsPerUnit(*rt);
          item.clipMin = {0, 0};
          item.clipMax = windowSize;
        } else {
          // World corners: bottom left, top left, top right, bottom right.
          const auto c = rt->GetWorldCorners();
          SetCorners(item, {ScreenToWindow(glm::vec2(c[1]), screenSize, windowSize),
                            ScreenToWindow(glm::vec2(c[2]), screenSize, windowSize),
                            ScreenToWindow(glm::vec2(c[3]), screenSize, windowSize),
                            ScreenToWindow(glm::vec2(c[0]), screenSize, windowSize)});
          ClipOfMasks(list, d, screenSize, windowSize, item);
        }
        if (item.clipMin.x >= item.clipMax.x || item.clipMin.y >= item.clipMax.y) continue;
        const Frame frame = FrameOf(item);
        const glm::vec2 scale = ScaleOf(frame, *rt, unitPixels);

        if (const auto* text = dynamic_cast<const engine::Text*>(&g)) {
          item.kind = UiItem::Kind::Text;
          icons.clear();
          PlaceGlyphs(text->Layout(), frame, scale, item.color, g.tint().a * groupAlpha, g.tint(), item, icons);
          TextEffects(g.material.get(), item.color.a, scale.y, item);
          if (!item.glyphs.empty()) out.push_back(std::move(item));
          for (UiItem& icon : icons) out.push_back(std::move(icon));
          continue;
        }
        if (const auto* image = dynamic_cast<const engine::Image*>(&g)) {
          if (image->type == Image::Type::Filled && image->fillAmount() <= 0) continue;
          if (!BuildMaterialMap(*image, frame, scale, windowSize, item)) BuildImage(*image, frame, scale, item);
        } else if (const auto* raw = dynamic_cast<const engine::RawImage*>(&g)) {
          BuildRawImage(*raw, frame, item);
        }
        if (!item.vertices.empty()) out.push_back(std::move(item));
      }
    }
  }
  if (!captureLayers) AddGuiLabels(screenSize, windowSize, out);
}

}  // namespace kolvex::app
