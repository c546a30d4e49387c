// Text layout and measuring from the font files, headless: advances and kerning, wrapping,
// size tags, styles, alignment, truncation, and a missing font that still measures.

#include "engine/ui/text_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/file_util.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/resources.h"
#include "engine/render/screen.h"
#include "engine/ui/font.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "support/scratch_folder.h"

namespace engine {
namespace {

// The installed upright face, which the expected widths and heights are computed from. It throws
// when the face is absent, so a test ends with a message instead of dereferencing null.
const FontFace& Regular() {
  const FontFace* face = Font::Find()->face(false, false);
  if (!face) throw std::runtime_error("DejaVu Sans is installed by scripts/setup");
  return *face;
}

// Adds up a text's width straight from the face, as a second opinion on LayoutText. The kerning of
// a pair goes in before the advance of its second character, and prev is 0 only until the first
// character is read. It knows no tags, line breaks or wrapping, so it suits plain single lines in
// the regular face.
float Width(std::string_view text, float size) {
  const FontFace& f = Regular();
  float w = 0;
  size_t i = 0;
  uint32_t prev = 0;
  while (i < text.size()) {
    const uint32_t cp = NextCodepoint(text, i);
    if (prev) w += f.Kerning(prev, cp) * size;
    w += f.Advance(cp) * size;
    prev = cp;
  }
  return w;
}

// The extents are the rectangle to lay out in, in the same units as the font size. Tests that want
// no wrapping pass a width far beyond their text, such as 2000.
TextSettings Settings(float width, float height, float size = 40) {
  TextSettings s;
  s.fontSize = size;
  s.extents = {width, height};
  return s;
}

TEST(TextLayout, OneLineIsTheSumOfTheFontsAdvancesAndKerning) {
  const TextLayout layout = LayoutText("AVATAR 0.184", Settings(2000, 100));
  EXPECT_EQ(layout.lineCount, 1);
  EXPECT_NEAR(layout.size.x, Width("AVATAR 0.184", 40), 1e-3f);
  EXPECT_LT(Width("AV", 40), (Regular().Advance('A') + Regular().Advance('V')) * 40) << "DejaVu kerns A and V";
  // The text has 12 characters and one is a blank, which moves the pen but leaves no glyph: 11
  // remain. Indices into glyphs must skip blanks in the same way.
  ASSERT_EQ(layout.glyphs.size(), 11u) << "the blank is not drawn";
  EXPECT_NEAR(layout.glyphs[0].pen.y, Regular().ascent() * 40, 1e-3f) << "the baseline one ascent down";
  EXPECT_NEAR(layout.size.y, Regular().lineHeight() * 40, 1e-3f);
}

TEST(TextLayout, WrapsAtBlanksToTheWidthAndBreaksWordsLongerThanALine) {
  const float twoWords = Width("one two", 40);
  // Five units more than "one two" hold no further word, so the break falls at the second blank.
  TextLayout layout = LayoutText("one two three", Settings(twoWords + 5, 400));
  EXPECT_EQ(layout.lineCount, 2);
  // Blanks have no glyphs, so "one" and "two" fill indices 0 to 5 and the "t" of "three" is 6.
  const LaidGlyph& t = layout.glyphs[6];  // "three" starts the second line
  EXPECT_EQ(t.codepoint, 't');
  EXPECT_FLOAT_EQ(t.pen.x, 0);
  EXPECT_NEAR(t.pen.y - layout.glyphs[0].pen.y, Regular().lineHeight() * 40, 1e-3f);
  EXPECT_NEAR(layout.size.x, twoWords, 1e-3f) << "the longest line, without the blank it broke at";

  // No blank offers a break here, so the word itself is cut wherever the next letter would pass
  // the width, four letters to a full line.
  layout = LayoutText("abcdefghij", Settings(Width("abcd", 40) + 1, 400));
  EXPECT_EQ(layout.lineCount, 3) << "abcd / efgh / ij";

  // The width of 10 is narrower than any of the words, so a single line shows that Overflow
  // ignores the width. Explicit line breaks still count.
  TextSettings overflow = Settings(10, 400);
  overflow.horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_EQ(LayoutText("one two three", overflow).lineCount, 1);
  EXPECT_EQ(LayoutText("one\ntwo\n\nthree", overflow).lineCount, 4) << "line breaks, an empty line too";
}

TEST(TextLayout, SizeTagsSizeTheirRunsAndTheLinesTheyAreIn) {
  const TextLayout layout = LayoutText("a<size=72>b</size>c", Settings(2000, 200, 36));
  ASSERT_EQ(layout.glyphs.size(), 3u);
  EXPECT_FLOAT_EQ(layout.glyphs[0].size, 36);
  EXPECT_FLOAT_EQ(layout.glyphs[1].size, 72);
  EXPECT_FLOAT_EQ(layout.glyphs[2].size, 36);
  // The first glyph is only 36 high, yet its baseline lies at the ascent of size 72: all runs of a
  // line share the baseline of the largest.
  EXPECT_NEAR(layout.glyphs[0].pen.y, Regular().ascent() * 72, 1e-3f) << "the line's baseline makes room for the big run";
  // This sum has no kerning in it, hence the wider tolerance of half a unit.
  EXPECT_NEAR(layout.size.x, Regular().Advance('a') * 36 + Regular().Advance('b') * 72 + Regular().Advance('c') * 36, 0.5f);
}

TEST(TextLayout, BoldItalicAndTheTextsStylePickTheirFaces) {
  TextSettings s = Settings(2000, 100);
  // Nested tags add up, so "d" inside both b and i needs the bold oblique face. The file name
  // tells which face was picked.
  TextLayout layout = LayoutText("a<b>b</b><i>c</i><b><i>d</i></b>", s);
  ASSERT_EQ(layout.glyphs.size(), 4u);
  EXPECT_EQ(layout.glyphs[0].face->file().filename(), "DejaVuSans.ttf");
  EXPECT_EQ(layout.glyphs[1].face->file().filename(), "DejaVuSans-Bold.ttf");
  EXPECT_EQ(layout.glyphs[2].face->file().filename(), "DejaVuSans-Oblique.ttf");
  EXPECT_EQ(layout.glyphs[3].face->file().filename(), "DejaVuSans-BoldOblique.ttf");
  // The style of the whole text applies without any tag.
  s.fontStyle = FontStyle::Bold;
  EXPECT_EQ(LayoutText("a", s).glyphs[0].face->file().filename(), "DejaVuSans-Bold.ttf");
}

TEST(TextLayout, AlignsEachLineAndTheBlockInTheRectangle) {
  TextSettings s = Settings(1000, 300);
  s.alignment = TextAnchor::MiddleCenter;
  TextLayout layout = LayoutText("ab", s);
  EXPECT_NEAR(layout.glyphs[0].pen.x, (1000 - Width("ab", 40)) / 2, 1e-3f);
  // The block of one line is centred first, then the pen goes one ascent down from the block's
  // top, since pen.y is a baseline and not a top edge.
  EXPECT_NEAR(layout.glyphs[0].pen.y, (300 - Regular().lineHeight() * 40) / 2 + Regular().ascent() * 40, 1e-3f);
  s.alignment = TextAnchor::LowerRight;
  layout = LayoutText("ab", s);
  EXPECT_NEAR(layout.glyphs[0].pen.x, 1000 - Width("ab", 40), 1e-3f);
  s.verticalOverflow = VerticalWrapMode::Truncate;
  // One and a half line heights hold the first line whole; the second would end at two line
  // heights, so it is dropped, and the third with it.
  s.extents = {1000, Regular().lineHeight() * 40 * 1.5f};
  EXPECT_EQ(LayoutText("one\ntwo\nthree", s).lineCount, 1) << "only what fits the height";
}

TEST(TextLayout, InlineSpritesAreOneEmHighAndPickedByIndexOrName) {
  // The texture is twice as wide as high. At font size 40 the sprite becomes 40 high and 32 / 16 *
  // 40 = 80 wide.
  auto texture = Texture2D::Create(32, 16);
  std::vector<std::shared_ptr<Sprite>> sprites{Sprite::Create("coin", texture)};
  TextSettings s = Settings(2000, 100);
  // The settings hold only a pointer to the list, so the vector has to outlive each layout made
  // with them.
  s.sprites = &sprites;
  for (const char* markup : {"x<sprite=0>y", "x<sprite index=0>y", "x<sprite name=\"coin\">y"}) {
    const TextLayout layout = LayoutText(markup, s);
    ASSERT_EQ(layout.sprites.size(), 1u) << markup;
    EXPECT_FLOAT_EQ(layout.sprites[0].rect.height, 40);
    EXPECT_FLOAT_EQ(layout.sprites[0].rect.width, 80) << "twice as wide as high, as the sprite";
    // Sprites are kept apart from glyphs, so glyphs[1] is the "y", pushed right by the advance of
    // "x" and the 80 units of the sprite.
    EXPECT_NEAR(layout.glyphs[1].pen.x, Regular().Advance('x') * 40 + 80, 1e-3f) << markup;
  }
  EXPECT_TRUE(LayoutText("x<sprite=3>y", s).sprites.empty()) << "no such sprite: nothing";
}

TEST(TextLayout, AFamilyWithoutFilesSaysWhichItTriedAndStillMeasures) {
  kolvex_test::ScratchFolder dir;
  // The capture has to exist before the load, which is when the errors are logged.
  LogCapture log;
  const std::shared_ptr<const Font> font = Font::Load("Nowhere Sans", {dir.path()});
  EXPECT_TRUE(font->empty());
  // The file names are the family name without its blank plus a style suffix. The regular and the
  // bold oblique file stand for the faces tried.
  EXPECT_TRUE(log.Contains(LogLevel::Error, (dir.path() / "NowhereSans.ttf").string()));
  EXPECT_TRUE(log.Contains(LogLevel::Error, (dir.path() / "NowhereSans-BoldOblique.ttf").string()));
  TextSettings s = Settings(2000, 100);
  // A raw pointer goes into the settings, so the shared pointer above must stay alive until the
  // layout is done.
  s.font = font.get();
  const TextLayout layout = LayoutText("abc", s);
  // With no face to ask, each of the three letters advances by the fallback, a fraction of the
  // font size, and still gets a glyph.
  EXPECT_NEAR(layout.size.x, 3 * Font::kFallbackAdvance * 40, 1e-3f);
  EXPECT_EQ(layout.glyphs.size(), 3u);
}

// Files that are not whole fonts are refused with their name, never read past their end: empty,
// shorter than a font's table directory, cut after it, cut in half, a folder, missing.
TEST(TextLayout, AFaceFileThatIsNoFontIsRefusedWithItsName) {
  kolvex_test::ScratchFolder dir;
  ASSERT_TRUE(FontFace::Load(Regular().file(), nullptr)) << "the installed face loads";
  const std::string real = engine::ReadFile(Regular().file()).value_or("");
  // Writes the first bytes of the real font under a new name. The stream is a temporary, closed at
  // the end of its statement, so the file is complete before its path is returned.
  const auto write = [&](const char* name, size_t bytes) {
    std::ofstream(dir / name, std::ios::binary).write(real.data(), static_cast<std::streamsize>(bytes));
    return dir / name;
  };
  std::filesystem::create_directory(dir / "folder.ttf");
  struct Case {
    std::filesystem::path file;
    const char* says;
  };
  // Twelve bytes are a TrueType header with no table record behind it. What can be read but is no
  // whole font gets one message, what can't be read at all gets the other.
  for (const Case& c : {Case{write("empty.ttf", 0), "not a TrueType font"}, Case{write("three.ttf", 3), "not a TrueType font"},
                        Case{write("head.ttf", 12), "not a TrueType font"},
                        Case{write("half.ttf", real.size() / 2), "not a TrueType font"}, Case{dir / "folder.ttf", "can't be read"},
                        Case{dir / "missing.ttf", "can't be read"}}) {
    std::string error;
    EXPECT_EQ(FontFace::Load(c.file, &error), nullptr) << c.file;
    EXPECT_EQ(error, c.file.string() + ": " + c.says);
  }
}

TEST(TextLayout, Utf8IsReadByCodePointAndBrokenBytesShowAsReplacements) {
  const std::string text = "\xC3\xA9\xE2\x82\xAC\xFF";  // é € and a stray byte
  size_t i = 0;
  // C3 A9 carries the bits 00011 and 101001, together E9. Each call moves i past the bytes it
  // used: 2, then 3, then 1.
  EXPECT_EQ(NextCodepoint(text, i), 0xE9u);
  EXPECT_EQ(NextCodepoint(text, i), 0x20ACu);
  EXPECT_EQ(NextCodepoint(text, i), 0xFFFDu);
  EXPECT_EQ(i, text.size());
  // The first two of the three bytes of a euro sign: one replacement stands for both, and i stops
  // at the end of the string.
  std::string cut = "\xE2\x82";
  i = 0;
  EXPECT_EQ(NextCodepoint(cut, i), 0xFFFDu);
  EXPECT_EQ(i, cut.size());
}

// Gives each test an Application in a scratch folder and a fixed screen. The folder is declared
// before the app because members are built in that order and the app's constructor needs its path;
// it also goes away after the app.
class TextMeasureTest : public ::testing::Test {
 protected:
  TextMeasureTest() : app(ApplicationOptions::InFolder(dir.path())) { Screen::SetSize(1920, 1080); }
  kolvex_test::ScratchFolder dir;
  Application app;
};

TEST_F(TextMeasureTest, ATextsPreferredSizeIsItsLayoutsInItsRectangle) {
  GameObject& canvas = UiFactory::Canvas();
  auto& text = *UiFactory::Text(canvas.transform(), "Balloon", {0, 0}, {300, 100}, "Press the throttle now")
                    .GetComponent<Text>();
  // The preferred width takes no notice of the rectangle, while the preferred height is that of
  // the text wrapped to its 300 units. The 36 is the size the factory's text has without being
  // told.
  EXPECT_NEAR(text.preferredWidth(), Width("Press the throttle now", 36), 1e-3f) << "one line, nothing wrapped";
  EXPECT_NEAR(text.preferredHeight(), 2 * Regular().lineHeight() * 36, 1e-3f) << "two lines in 300 units";
  EXPECT_EQ(text.Layout().lineCount, 2);
  text.SetText("Go");
  EXPECT_EQ(text.Layout().lineCount, 1) << "laid out again when the text changes";
  EXPECT_NEAR(text.preferredWidth(), Width("Go", 36), 1e-3f);
}

TEST_F(TextMeasureTest, SpritesCarryTheBorderAndScaleTheirListGives) {
  const std::shared_ptr<Sprite> button = Resources::LoadSprite("ui/sprites/Button");
  ASSERT_TRUE(button);
  EXPECT_EQ(button->border, Vector4(72, 80, 72, 72)) << "resources/ui/Sprites.json, in PNG pixels";
  EXPECT_FLOAT_EQ(button->pixelsPerUnit, 2);
  EXPECT_EQ(button->size(), Vector2(240, 100)) << "baked at twice the 1080p size";
  GameObject& canvas = UiFactory::Canvas();
  GameObject& go = UiFactory::Image(canvas.transform(), "Native", {0, 0}, {10, 10});
  auto* image = go.GetComponent<Image>();
  image->SetSprite(button);
  // Replaces the 10x10 given at creation with the sprite's own size in units.
  image->SetNativeSize();
  EXPECT_EQ(image->rectTransform()->rect().size(), Vector2(240, 100));

  GameObject& plain = UiFactory::Button(canvas.transform(), "Default", {0, 0}, {300, 100}, "OK");
  EXPECT_EQ(plain.GetComponent<Image>()->type, Image::Type::Sliced) << "the default frame is 9-sliced";
  ASSERT_TRUE(plain.GetComponent<Image>()->sprite());
  // The factory makes the label the first child of the button, so it is fetched by index.
  const Color label = plain.transform().GetChild(0).gameObject().GetComponent<Text>()->color();
  EXPECT_LT(label.r + label.g + label.b, 1.0f) << "a dark label on the white frame";
}

}  // namespace
}  // namespace engine
