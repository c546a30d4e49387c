/*
 * Checks the outline arithmetic of GlyphAtlas on tiny hand-made bitmaps, with no font or window.
 * SpreadGlyph lays a copy of a glyph at each offset it is given and returns one larger bitmap,
 * while OutlineRing gives the offsets for an outline of some width. The two are tested apart: the
 * first gets offsets written by hand, the second is judged by the number of its copies and their
 * distance from the centre.
 */
#include "app/desktop/glyph_atlas.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

namespace kolvex::app {
namespace {

engine::GlyphBitmap Bitmap(int width, int height, std::vector<uint8_t> coverage, int left = 0, int top = 0) {
  engine::GlyphBitmap b;
  b.width = width;
  b.height = height;
  b.left = left;
  b.top = top;
  b.coverage = std::move(coverage);
  return b;
}

// Coverage is one byte per pixel, row after row. The range isn't checked here, so x and y must lie
// inside the bitmap.
int At(const engine::GlyphBitmap& b, int x, int y) { return b.coverage[static_cast<size_t>(y * b.width + x)]; }

int Sum(const engine::GlyphBitmap& b) {
  int s = 0;
  for (uint8_t c : b.coverage) s += c;
  return s;
}

TEST(GlyphAtlasOutline, WholePixelCopiesLandWhereTheyWereMovedAndTheBitmapGrowsToHoldThem) {
  const engine::GlyphBitmap dot = Bitmap(1, 1, {200}, 5, -7);
  const engine::GlyphBitmap spread = GlyphAtlas::SpreadGlyph(dot, {{2, 0}, {-2, 0}, {0, 1}});
  // Two pixels of reach and one for filtering on every side.
  EXPECT_EQ(spread.width, 7);
  EXPECT_EQ(spread.height, 7);
  EXPECT_EQ(spread.left, 5 - 3);
  EXPECT_EQ(spread.top, -7 - 3);
  EXPECT_EQ(At(spread, 3 + 2, 3), 200);
  EXPECT_EQ(At(spread, 3 - 2, 3), 200);
  EXPECT_EQ(At(spread, 3, 3 + 1), 200);
  EXPECT_EQ(At(spread, 3, 3), 0) << "no copy stays in place";
  // Three copies of 200 that don't overlap: coverage lost or spilled elsewhere would change the
  // sum.
  EXPECT_EQ(Sum(spread), 600);
}

TEST(GlyphAtlasOutline, OverlappingCopiesLayLikeBlendedDrawsAndHalfPixelsSplitLikeLinearFiltering) {
  const engine::GlyphBitmap dot = Bitmap(1, 1, {255});
  struct Case {
    const char* what;
    std::vector<glm::vec2> offsets;
    int x, y;      // a pixel of the spread, from the glyph's own place
    int expected;  // its coverage
  };
  const engine::GlyphBitmap half = Bitmap(1, 1, {128});
  const Case cases[] = {
      {"a copy half a pixel right covers half of each pixel it straddles", {{0.5f, 0}}, 0, 0, 128},
      {"... and of the next", {{0.5f, 0}}, 1, 0, 128},
      {"a quarter down and right: a quarter of the far corner", {{0.5f, 0.5f}}, 1, 1, 64},
  };
  for (const Case& c : cases) {
    const engine::GlyphBitmap s = GlyphAtlas::SpreadGlyph(dot, c.offsets);
    // The dot's own left is 0, so the negated new left is the margin, and pad + c.x counts from
    // the dot's old place.
    const int pad = -s.left;
    EXPECT_NEAR(At(s, pad + c.x, pad + c.y), c.expected, 1) << c.what;
  }
  // Two half-covering copies on one pixel: 1 - (1 - 0.5)^2 = 0.75, as two blended draws leave.
  const engine::GlyphBitmap twice = GlyphAtlas::SpreadGlyph(half, {{1, 0}, {1, 0}});
  // Simply adding the two copies would give full coverage, about 255, instead of 191.
  EXPECT_NEAR(At(twice, 2 + 1, 2), 191, 1);
}

TEST(GlyphAtlasOutline, TheRingHasMoreCopiesForWiderOutlinesAtTheOutlineAndHalfOfIt) {
  struct Case {
    float width;
    size_t copies;
  };
  for (const Case c : {Case{1.0f, 8}, Case{2.0f, 16}, Case{4.0f, 32}}) {
    const std::vector<glm::vec2> ring = GlyphAtlas::OutlineRing(c.width);
    ASSERT_EQ(ring.size(), c.copies) << c.width;
    for (size_t i = 0; i < ring.size(); ++i) {
      const float r = glm::length(ring[i]);
      EXPECT_TRUE(std::abs(r - c.width) < 1e-4f || std::abs(r - c.width / 2) < 1e-4f) << c.width << " copy " << i;
    }
  }
  // A radius of its own keeps the width's shape.
  const std::vector<glm::vec2> scaled = GlyphAtlas::OutlineRing(4.0f, 2.0f);
  // Width 4 still sets the 32 copies, while the second argument pulls the first of them in to 2
  // pixels.
  ASSERT_EQ(scaled.size(), 32u);
  EXPECT_NEAR(glm::length(scaled.front()), 2.0f, 1e-4f);
  EXPECT_TRUE(GlyphAtlas::OutlineRing(0).empty());
}

TEST(GlyphAtlasOutline, ABlankOrShortGlyphSpreadsToNothing) {
  EXPECT_EQ(GlyphAtlas::SpreadGlyph(Bitmap(0, 0, {}), {{1, 0}}).width, 0);
  // A 4 by 4 bitmap needs 16 bytes; with only 3 the result is empty, so nothing is read past them.
  EXPECT_EQ(GlyphAtlas::SpreadGlyph(Bitmap(4, 4, {1, 2, 3}), {{1, 0}}).width, 0) << "fewer bytes than pixels";
}

}  // namespace
}  // namespace kolvex::app
