/*
 * Turns a string into placed glyphs and sprites in passes over one flat vector of atoms. Runs from
 * the rich-text parser (or the whole string as one run) are flattened into atoms with advances and
 * kerning. The atoms are then cut into lines, which are only index ranges into that vector, so it
 * must not be reordered or resized after the first pass. Line heights follow, then truncation, and
 * the last pass walks the lines that are left with a pen and emits the output.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>

#include "engine/ui/rich_text.h"

namespace engine {

namespace {

// Metrics when no face could be loaded.
constexpr float kFallbackAscent = 0.8f;
constexpr float kFallbackDescent = 0.2f;
constexpr float kFallbackLineHeight = 1.164f;

// One thing placed on a line: a character or an inline sprite.
struct Atom {
  const FontFace* face = nullptr;
  uint32_t codepoint = 0;
  float size = 0;
  float advance = 0;
  float kern = 0;  // kerning with the atom before it (not applied at the start of a line)
  std::optional<Color> color;
  std::shared_ptr<Sprite> sprite;
  float spriteWidth = 0;
  bool isSprite() const { return sprite != nullptr; }
  bool isSpace() const { return !sprite && (codepoint == ' ' || codepoint == '\t'); }
  bool isBreak() const { return !sprite && codepoint == '\n'; }
};

// The ranges need not touch: the break character or blank that ended a line falls between two
// lines and belongs to neither.
struct Line {
  size_t begin = 0, end = 0;  // atoms [begin, end)
  float width = 0;            // without trailing blanks
  float ascent = 0, descent = 0, height = 0;
};

// A name wins over the index, and an unknown name gives nullptr instead of falling back to the
// index. The caller skips the run on nullptr.
std::shared_ptr<Sprite> PickSprite(const RichTextRun& run, const TextSettings& s) {
  if (!s.sprites) return nullptr;
  if (!run.spriteName.empty()) {
    for (const std::shared_ptr<Sprite>& sprite : *s.sprites) {
      if (sprite && sprite->name == run.spriteName) return sprite;
    }
    return nullptr;
  }
  if (run.sprite < 0 || run.sprite >= static_cast<int>(s.sprites->size())) return nullptr;
  return (*s.sprites)[static_cast<size_t>(run.sprite)];
}

// Only raises the values passed in, so they must start at zero and end as the maxima over a line.
// A sprite of size 20 asks for 17 above the baseline, 3 below and a line height of 23.28.
void Measure(const Atom& a, float& ascent, float& descent, float& height) {
  if (a.isSprite()) {
    ascent = std::max(ascent, a.size * (1 - kInlineSpriteDescent));
    descent = std::max(descent, a.size * kInlineSpriteDescent);
    height = std::max(height, a.size * kFallbackLineHeight);
    return;
  }
  if (a.face) {
    ascent = std::max(ascent, a.size * a.face->ascent());
    descent = std::max(descent, a.size * a.face->descent());
    height = std::max(height, a.size * a.face->lineHeight());
  } else {
    ascent = std::max(ascent, a.size * kFallbackAscent);
    descent = std::max(descent, a.size * kFallbackDescent);
    height = std::max(height, a.size * kFallbackLineHeight);
  }
}

}  // namespace

TextLayout LayoutText(std::string_view text, const TextSettings& s) {
  TextLayout out;
  std::shared_ptr<const Font> owned;
  const Font* font = s.font;
  if (!font) {
    owned = Font::Find();
    font = owned.get();
  }
  const bool baseBold = s.fontStyle == FontStyle::Bold || s.fontStyle == FontStyle::BoldAndItalic;
  const bool baseItalic = s.fontStyle == FontStyle::Italic || s.fontStyle == FontStyle::BoldAndItalic;

  std::vector<RichTextRun> runs;
  if (s.richText) {
    runs = RichText::Parse(text);
  } else {
    RichTextRun whole;
    whole.text = std::string(text);
    runs.push_back(std::move(whole));
  }

  // The atoms, with advances and kerning.
  std::vector<Atom> atoms;
  // UTF-8 has at most one code point per byte, so the byte count is enough room for plain text.
  atoms.reserve(text.size());
  for (const RichTextRun& run : runs) {
    const float size = run.size ? static_cast<float>(*run.size) : s.fontSize;
    if (run.sprite >= 0) {
      Atom a;
      a.sprite = PickSprite(run, s);
      if (!a.sprite) continue;
      a.size = size;
      const Vector2 native = a.sprite->size();
      // One em high with the aspect ratio kept: a 64 x 32 sprite at size 20 is 40 wide. A sprite
      // without height becomes a square instead of dividing by zero.
      a.spriteWidth = native.y > 0 ? size * native.x / native.y : size;
      a.advance = a.spriteWidth;
      a.color = run.color;
      atoms.push_back(std::move(a));
      continue;
    }
    const FontFace* face = font->face(baseBold || run.bold, baseItalic || run.italic);
    for (size_t i = 0; i < run.text.size();) {
      const uint32_t cp = NextCodepoint(run.text, i);
      // Dropped so that "\r\n" makes one line break.
      if (cp == '\r') continue;
      Atom a;
      a.face = face;
      a.codepoint = cp;
      a.size = size;
      a.color = run.color;
      if (cp == '\n') {
        // A break has no advance but keeps its face and size, which give an empty line its height
        // later.
        atoms.push_back(a);
        continue;
      }
      const uint32_t shown = cp == '\t' ? ' ' : cp;
      const float em = face ? face->Advance(shown) : Font::kFallbackAdvance;
      a.advance = em * size * (cp == '\t' ? 4.0f : 1.0f);
      if (face && !atoms.empty()) {
        const Atom& prev = atoms.back();
        // Kerning holds only within one face at one size. It is stored on the later atom of the
        // pair, so a line that starts there can leave it out.
        if (prev.face == face && prev.size == size && !prev.isSprite() && !prev.isBreak()) {
          a.kern = face->Kerning(prev.codepoint == '\t' ? ' ' : prev.codepoint, shown) * size;
        }
      }
      atoms.push_back(std::move(a));
    }
  }

  // Lines.
  const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap && s.extents.x > 0;
  const float maxWidth = s.extents.x;
  std::vector<Line> lines;
  Line line;
  float x = 0;
  size_t lastSpace = SIZE_MAX;  // index of the last blank on the line
  // Closes the line at `end` and starts another at `next`. The width is added up again instead of
  // taken from x, because x may already include a word that is moving down.
  auto finish = [&](size_t end, size_t next) {
    line.end = end;
    float w = 0, trimmed = 0;
    for (size_t k = line.begin; k < line.end; ++k) {
      w += (k == line.begin ? 0.0f : atoms[k].kern) + atoms[k].advance;
      if (!atoms[k].isSpace()) trimmed = w;
    }
    line.width = trimmed;
    lines.push_back(line);
    line = Line{};
    line.begin = next;
    x = 0;
    lastSpace = SIZE_MAX;
  };
  for (size_t k = 0; k < atoms.size(); ++k) {
    const Atom& a = atoms[k];
    if (a.isBreak()) {
      finish(k, k + 1);
      continue;
    }
    const float step = (k == line.begin ? 0.0f : a.kern) + a.advance;
    // Blanks never cause a break, they hang over the edge. The first atom of a line stays even if
    // it is too wide, so each line takes at least one atom. The small tolerance absorbs rounding
    // in the sums.
    if (wrap && !a.isSpace() && k > line.begin && x + step > maxWidth + 1e-3f) {
      // With advances of 10 and a width of 45, "aa bb" overflows at the last b (40 + 10): the
      // first line keeps atoms 0 and 1, and x restarts at 10 for the b already passed. A blank
      // that opens the line is not used, as breaking there would leave an empty line.
      if (lastSpace != SIZE_MAX && lastSpace > line.begin) {
        // Break at the last blank: the blank goes, the word moves down.
        const size_t next = lastSpace + 1;
        finish(lastSpace, next);
        for (size_t j = next; j < k; ++j) x += (j == next ? 0.0f : atoms[j].kern) + atoms[j].advance;
      } else {
        finish(k, k);
      }
    }
    if (a.isSpace()) lastSpace = k;
    // Worked out again instead of reusing `step`: a break just above may have made this atom the
    // first of its line, which drops its kerning.
    x += (k == line.begin ? 0.0f : a.kern) + a.advance;
  }
  // Runs even with nothing pending, so empty text gives one empty line and a final '\n' adds one.
  finish(atoms.size(), atoms.size());

  // Line metrics.
  for (Line& l : lines) {
    for (size_t k = l.begin; k < l.end; ++k) Measure(atoms[k], l.ascent, l.descent, l.height);
    if (l.begin == l.end) {
      // An empty line is as tall as the text's own size.
      Atom blank;
      blank.face = font->face(baseBold, baseItalic);
      blank.size = s.fontSize;
      // If a '\n' ended the line, its own face and size count, so an empty line inside a size tag
      // takes the tag's size. The bound check is for the last line, which has no atom after it.
      if (l.end < atoms.size() && atoms[l.end].isBreak()) blank = atoms[l.end];
      Measure(blank, l.ascent, l.descent, l.height);
    }
    // Spacing changes only the step to the next line; ascent and descent stay as measured.
    l.height *= s.lineSpacing;
  }

  // Lines that do not fit the height are left out when truncating.
  size_t shown = lines.size();
  if (s.verticalOverflow == VerticalWrapMode::Truncate) {
    float y = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      // Tests ascent plus descent, not the full line height, so the gap below the last line need
      // not fit. With 16, 4 and 23.28, two lines fit a height of 44, since 23.28 + 20 = 43.28. The
      // first line that fails also drops those after it.
      if (y + lines[i].ascent + lines[i].descent > s.extents.y + 1e-3f) {
        shown = i;
        break;
      }
      y += lines[i].height;
    }
  }

  float blockHeight = 0, blockWidth = 0;
  for (size_t i = 0; i < shown; ++i) {
    blockHeight += lines[i].height;
    blockWidth = std::max(blockWidth, lines[i].width);
  }
  out.size = {blockWidth, blockHeight};
  out.lineCount = static_cast<int>(shown);

  const int anchor = static_cast<int>(s.alignment);
  // Relies on TextAnchor listing its values row by row, three to a row: LowerCenter is 7, so
  // column 1 and row 2.
  const int column = anchor % 3, row = anchor / 3;
  // Goes negative when the block is taller than the rectangle: a block of 60 in a height of 40
  // starts at -10 when centred and spills over equally at both ends.
  float top = row == 0 ? 0 : row == 1 ? (s.extents.y - blockHeight) * 0.5f : s.extents.y - blockHeight;
  for (size_t i = 0; i < shown; ++i) {
    const Line& l = lines[i];
    const float baseline = top + l.ascent;
    // The line width leaves out trailing blanks, so right-aligned text ends flush with its last
    // visible atom.
    float pen = column == 0 ? 0 : column == 1 ? (s.extents.x - l.width) * 0.5f : s.extents.x - l.width;
    for (size_t k = l.begin; k < l.end; ++k) {
      const Atom& a = atoms[k];
      if (k != l.begin) pen += a.kern;
      if (a.isSprite()) {
        LaidSprite sp;
        sp.sprite = a.sprite;
        sp.rect = Rect(pen, baseline - a.size * (1 - kInlineSpriteDescent), a.spriteWidth, a.size);
        sp.color = a.color;
        out.sprites.push_back(std::move(sp));
      } else if (!a.isSpace()) {
        LaidGlyph g;
        g.face = a.face;
        g.codepoint = a.codepoint;
        g.size = a.size;
        g.pen = {pen, baseline};
        g.advance = a.advance;
        g.color = a.color;
        out.glyphs.push_back(g);
      }
      // Blanks emit nothing, but they still move the pen.
      pen += a.advance;
    }
    top += l.height;
  }
  return out;
}

}  // namespace engine
