#pragma once
// Lays a UI text out: rich-text runs (colour, bold, italic, size, inline sprites) become glyphs
// and sprites placed in lines, broken at spaces to fit the width when wrapping, aligned in the
// rectangle. Positions are in canvas units from the rectangle's top-left corner, y down; a
// renderer multiplies them by its pixels per unit (advances and kerning scale linearly, so the
// layout is the same at every scale). Headless code measures with it (preferred sizes), and the
// window draws what it gives: both read the same font files.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/color.h"
#include "engine/math.h"
#include "engine/rect.h"
#include "engine/render/texture.h"
#include "engine/ui/font.h"

namespace engine {

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
// Wrap: lines break at spaces (or inside a word longer than the line) to fit the width.
enum class HorizontalWrapMode { Wrap, Overflow };
// Truncate: lines that do not fit the height are left out.
enum class VerticalWrapMode { Truncate, Overflow };

struct TextSettings {
  const Font* font = nullptr;  // nullptr: Font::Find() (the default family)
  float fontSize = 36;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  float lineSpacing = 1;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
  Vector2 extents{0.0f};  // the rectangle's size
  // The sprites <sprite=N> and <sprite name="x"> pick from.
  const std::vector<std::shared_ptr<Sprite>>* sprites = nullptr;
};

struct LaidGlyph {
  const FontFace* face = nullptr;  // nullptr: no font face could be loaded
  uint32_t codepoint = 0;
  float size = 0;       // em size
  Vector2 pen{0.0f};    // where the glyph's baseline starts
  float advance = 0;
  std::optional<Color> color;  // a colour tag's; none: the text's colour
};

struct LaidSprite {
  std::shared_ptr<Sprite> sprite;
  Rect rect;  // top-left corner, size (y down)
  std::optional<Color> color;
};

struct TextLayout {
  std::vector<LaidGlyph> glyphs;
  std::vector<LaidSprite> sprites;
  // The width of the widest line and the height of all lines laid (before alignment).
  Vector2 size{0.0f};
  int lineCount = 0;
};

TextLayout LayoutText(std::string_view text, const TextSettings& settings);

// Inline sprites are one em high, their bottom this far (in ems) below the baseline.
constexpr float kInlineSpriteDescent = 0.15f;

}  // namespace engine
