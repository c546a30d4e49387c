#include "app/desktop/ui_view.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(ScreenToWindow({960, 270}, {1920, 1080}, {960, 540}), glm::vec2(480, 405));
}

class UiViewTest : public ::testing::Test {
 protected:
  UiViewTest() : app(engine::ApplicationOptions::InFolder(dir.path())) {
    // Half the reference width: one canvas unit is half a pixel.
    engine::Screen::SetSize(960, 540);
    canvas = &UiFactory::Canvas("HUD");
  }

  std::vector<UiItem> Build() {
    app.Frame(0.02f);
    std::vector<UiItem> items;
    BuildUiView({960, 540}, items);
    return items;
  }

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
  EXPECT_EQ(item.kind, UiItem::Kind::Rect);
  // Centre (480 + 200, 270 + 100) in screen pixels, window y down: 540 - 370 = 170.
  EXPECT_NEAR(item.min.x, 680 - 50, 1e-3f);
  EXPECT_NEAR(item.max.x, 680 + 50, 1e-3f);
  EXPECT_NEAR(item.min.y, 170 - 25, 1e-3f);
  EXPECT_NEAR(item.max.y, 170 + 25, 1e-3f);
  EXPECT_EQ(item.corners[0], item.min) << "top left first";
  EXPECT_NEAR(item.color.a, 0.4f, 1e-6f) << "colour times tint";
}

TEST_F(UiViewTest, CanvasGroupsFadeAndHideWhatIsUnderThem) {
  GameObject& panel = UiFactory::Element(canvas->transform(), "Panel", {0, 0}, {400, 400});
  auto& group = panel.AddComponent<engine::CanvasGroup>();
  group.SetAlpha(0.5f);
  UiFactory::Image(panel.transform(), "Back", {0, 0}, {100, 100}, Color(0, 0, 1, 1));
  std::vector<UiItem> items = Build();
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
  EXPECT_FLOAT_EQ(item.fontPixels, 20) << "40 units at half a pixel each";
  EXPECT_EQ(item.alignment, engine::TextAnchor::MiddleCenter);
  std::string joined;
  for (const UiTextRun& r : item.runs) joined += r.text;
  EXPECT_EQ(joined, "Lap 1:02 !") << "markup and sprites are not drawn as text";
  ASSERT_GE(item.runs.size(), 2u);
  EXPECT_EQ(item.runs[0].color, Color(1, 1, 1, 1));
  EXPECT_EQ(item.runs[1].text, "1:02");
  EXPECT_EQ(item.runs[1].color, Color(0, 1, 0, 1));

  text->richText = false;
  const std::vector<UiItem> plain = Build();
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(plain[0].runs.size(), 1u);
  EXPECT_EQ(plain[0].runs[0].text, text->text()) << "shown as written";
}

TEST_F(UiViewTest, FilledImagesKeepTheirFillAndEmptyOnesAreLeftOut) {
  GameObject& bar = UiFactory::Image(canvas->transform(), "Bar", {0, 0}, {200, 20});
  auto* image = bar.GetComponent<engine::Image>();
  image->type = engine::Image::Type::Filled;
  image->fillMethod = engine::Image::FillMethod::Horizontal;
  image->SetFillAmount(0.3f);
  std::vector<UiItem> items = Build();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].filled);
  EXPECT_FLOAT_EQ(items[0].fillAmount, 0.3f);
  image->SetFillAmount(0);
  EXPECT_TRUE(Build().empty());
}

TEST_F(UiViewTest, DisabledGraphicsAndCanvasesAreNotDrawn) {
  GameObject& image = UiFactory::Image(canvas->transform(), "Badge", {0, 0}, {50, 50});
  EXPECT_EQ(Build().size(), 1u);
  image.GetComponent<engine::Image>()->SetEnabled(false);
  EXPECT_TRUE(Build().empty());
  image.GetComponent<engine::Image>()->SetEnabled(true);
  canvas->SetActive(false);
  EXPECT_TRUE(Build().empty());
}

}  // namespace
}  // namespace kolvex::app
