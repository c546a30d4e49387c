/*
 * Checks how the desktop window turns canvases into draw items, and how a screen point maps to a
 * window point. Apart from the pure coordinate check, the tests share a fixture that owns an
 * application and one canvas. Each test adds elements to that canvas, runs a frame through Build()
 * and inspects the returned list. Screen and window are both 960 x 540 there, so expected
 * positions are canvas units halved, measured from the centre (480, 270) with y flipped.
 */
#include "app/desktop/ui_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/font.h"

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "support/scratch_folder.h"

namespace kolvex::app {
namespace {

using engine::Color;
using engine::GameObject;
using engine::UiFactory;

TEST(ScreenToWindow, FlipsYAndScalesToTheWindow) {
  EXPECT_EQ(ScreenToWindow({0, 0}, {1920, 1080}, {1920, 1080}), glm::vec2(0, 1080));
  EXPECT_EQ(ScreenToWindow({1920, 1080}, {1920, 1080}, {1920, 1080}), glm::vec2(1920, 0));
  // Flip first, then scale: y is (1080 - 270) * 540 / 1080 = 405, and x is 960 / 2 = 480.
  EXPECT_EQ(ScreenToWindow({960, 270}, {1920, 1080}, {960, 540}), glm::vec2(480, 405));
}

class UiViewTest : public ::testing::Test {
 protected:
  UiViewTest() : app(engine::ApplicationOptions::InFolder(dir.path())) {
    // Half the reference width: one canvas unit is half a pixel.
    engine::Screen::SetSize(960, 540);
    canvas = &UiFactory::Canvas("HUD");
  }

  // Runs one frame before collecting, so a test can change elements and call this again. The list
  // starts empty on each call, so counts never include items of an earlier build.
  std::vector<UiItem> Build() {
    app.Frame(0.02f);
    std::vector<UiItem> items;
    BuildUiView({960, 540}, items);
    return items;
  }

  // Must stay declared before app: members are constructed in this order and app's initialiser
  // reads dir.path(). Destruction runs in reverse, so the folder object outlives the application.
  kolvex_test::ScratchFolder dir;
  engine::Application app;
  GameObject* canvas = nullptr;
};

TEST_F(UiViewTest, ImagesAreScaledFromCanvasUnitsToTheWindowWithTheirDrawnColour) {
  // 200 x 100 units, 400 units right of the centre and 200 up.
  GameObject& image = UiFactory::Image(canvas->transform(), "Badge", {400, 200}, {200, 100}, Color(1, 0, 0, 0.8f));
  image.GetComponent<engine::Image>()->SetTint(Color(1, 1, 1, 0.5f));
  const std::vector<UiItem> items = Build();
  ASSERT_EQ(items.size(), 1u);
  const UiItem& item = items[0];
  EXPECT_EQ(item.kind, UiItem::Kind::Image);
  EXPECT_EQ(item.vertices.size(), 6u) << "one quad";
  // Centre (480 + 200, 270 + 100) in screen pixels, window y down: 540 - 370 = 170.
  EXPECT_NEAR(item.min.x, 680 - 50, 1e-3f);
  EXPECT_NEAR(item.max.x, 680 + 50, 1e-3f);
  EXPECT_NEAR(item.min.y, 170 - 25, 1e-3f);
  EXPECT_NEAR(item.max.y, 170 + 25, 1e-3f);
  EXPECT_EQ(item.corners[0], item.min) << "top left first";
  // 0.8 from the image's own colour times 0.5 from the tint.
  EXPECT_NEAR(item.color.a, 0.4f, 1e-6f) << "colour times tint";
}

TEST_F(UiViewTest, CanvasGroupsFadeAndHideWhatIsUnderThem) {
  GameObject& panel = UiFactory::Element(canvas->transform(), "Panel", {0, 0}, {400, 400});
  auto& group = panel.AddComponent<engine::CanvasGroup>();
  group.SetAlpha(0.5f);
  UiFactory::Image(panel.transform(), "Back", {0, 0}, {100, 100}, Color(0, 0, 1, 1));
  std::vector<UiItem> items = Build();
  // The panel has no graphic of its own, so the single item is the image under it.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_FLOAT_EQ(items[0].color.a, 0.5f);
  group.SetAlpha(0);
  EXPECT_TRUE(Build().empty()) << "nothing to draw at alpha 0";
}

TEST_F(UiViewTest, TextsCarryTheirRunsColoursAndFontSizeInWindowPixels) {
  GameObject& label = UiFactory::Text(canvas->transform(), "Time", {0, 0}, {600, 100},
                                      "Lap <color=#00FF00>1:02</color> <sprite=3>!");
  auto* text = label.GetComponent<engine::Text>();
  text->fontSize = 40;
  text->SetColor(Color(1, 1, 1, 1));
  text->alignment = engine::TextAnchor::MiddleCenter;
  const std::vector<UiItem> items = Build();
  ASSERT_EQ(items.size(), 1u);
  const UiItem& item = items[0];
  ASSERT_EQ(item.kind, UiItem::Kind::Text);
  // "Lap 1:02 !" without its blanks; the sprite tag names no sprite of the text: nothing drawn.
  ASSERT_EQ(item.glyphs.size(), 8u);
  // Glyphs follow reading order, so index 3 is the '1' that opens the coloured run and index 7 is
  // the '!' after it.
  std::string drawn;
  for (const UiGlyph& g : item.glyphs) drawn.push_back(static_cast<char>(g.codepoint));
  EXPECT_EQ(drawn, "Lap1:02!");
  for (const UiGlyph& g : item.glyphs) EXPECT_FLOAT_EQ(g.pixels, 20) << "40 units at half a pixel each";
  EXPECT_EQ(item.glyphs[0].color, Color(1, 1, 1, 1));
  EXPECT_EQ(item.glyphs[3].color, Color(0, 1, 0, 1)) << "the colour tag's";
  EXPECT_EQ(item.glyphs[7].color, Color(1, 1, 1, 1));
  // Centred: the line's middle is the rectangle's.
  const float left = item.glyphs.front().pen.x;
  // The last pen position is where '!' starts, so its advance, scaled by the 20 pixel size, is
  // added to reach the line's right end.
  const float right = item.glyphs.back().pen.x + 20 * engine::Font::Find()->face(false, false)->Advance('!');
  EXPECT_NEAR((left + right) / 2, 480, 1.0f);

  text->richText = false;
  const std::vector<UiItem> plain = Build();
  ASSERT_EQ(plain.size(), 1u);
  // The string has 41 characters that are not blanks against 8 with tags parsed, so 20 separates
  // the two cases clearly.
  EXPECT_GT(plain[0].glyphs.size(), 20u) << "shown as written, tags and all";
}

TEST_F(UiViewTest, FilledImagesKeepTheirFillAndEmptyOnesAreLeftOut) {
  GameObject& bar = UiFactory::Image(canvas->transform(), "Bar", {0, 0}, {200, 20});
  auto* image = bar.GetComponent<engine::Image>();
  image->type = engine::Image::Type::Filled;
  image->fillMethod = engine::Image::FillMethod::Horizontal;
  image->SetFillAmount(0.3f);
  std::vector<UiItem> items = Build();
  ASSERT_EQ(items.size(), 1u);
  // A partial horizontal fill is still one quad, only narrower.
  ASSERT_EQ(items[0].vertices.size(), 6u);
  float right = 0;
  for (const UiVertex& v : items[0].vertices) right = std::max(right, v.position.x);
  // 200 units (100 pixels) from x 430: 30 pixels filled from the left.
  EXPECT_NEAR(right, 430 + 30, 1e-3f);
  image->SetFillAmount(0);
  EXPECT_TRUE(Build().empty());
}

TEST_F(UiViewTest, DisabledGraphicsAndCanvasesAreNotDrawn) {
  GameObject& image = UiFactory::Image(canvas->transform(), "Badge", {0, 0}, {50, 50});
  // Shows that the image is drawn at first, so the empty results below come from the switches.
  EXPECT_EQ(Build().size(), 1u);
  image.GetComponent<engine::Image>()->SetEnabled(false);
  EXPECT_TRUE(Build().empty());
  // Enabled again so that the inactive canvas alone accounts for the last empty result.
  image.GetComponent<engine::Image>()->SetEnabled(true);
  canvas->SetActive(false);
  EXPECT_TRUE(Build().empty());
}

}  // namespace
}  // namespace kolvex::app
