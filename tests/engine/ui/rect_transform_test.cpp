/*
 * Checks where interface rectangles land on the screen, from the root canvas down to nested
 * elements, and which points hit them. Each test builds its own canvas under the fixture's
 * Application, then moves anchors, pivot, size or screen and compares world rectangles with
 * numbers worked out by hand. Unless a test sets another screen size, those numbers are for
 * 1920x1080, where one canvas unit is one pixel. World y grows upwards, so a Rect's x and y are
 * its lower left corner.
 */
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_factory.h"

namespace engine {
namespace {

class RectTransformTest : public ::testing::Test {
 protected:
  Application app;
};

TEST_F(RectTransformTest, RootCanvasCoversTheScreenInReferenceUnits) {
  struct Case {
    int w, h;
    float match;
    float scale;
    Vector2 canvasSize;
  };
  // Match 0 divides the screen's width by 1920, match 1 its height by 1080: 2400 / 1920 = 1.25,
  // which leaves 1080 / 1.25 = 864 units of height.
  const Case cases[] = {
      {1920, 1080, 0.0f, 1.0f, {1920, 1080}},
      {2400, 1080, 0.0f, 1.25f, {1920, 864}},   // matching width
      {2400, 1080, 1.0f, 1.0f, {2400, 1080}},   // matching height
      {960, 540, 0.5f, 0.5f, {1920, 1080}},
  };
  for (const Case& c : cases) {
    Screen::SetSize(c.w, c.h);
    GameObject& go = UiFactory::Canvas();
    Canvas& canvas = *go.GetComponent<Canvas>();
    canvas.SetMatchWidthOrHeight(c.match);
    EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-5f) << c.w << "x" << c.h << " match " << c.match;
    const Rect world = RectTransform::Of(go)->worldRect();
    EXPECT_NEAR(world.width, static_cast<float>(c.w), 1e-3f);
    EXPECT_NEAR(world.height, static_cast<float>(c.h), 1e-3f);
    EXPECT_NEAR(world.x, 0.0f, 1e-3f);
    EXPECT_NEAR(RectTransform::Of(go)->size().x, c.canvasSize.x, 1e-2f);
    EXPECT_NEAR(RectTransform::Of(go)->size().y, c.canvasSize.y, 1e-2f);
    DestroyImmediate(go);
  }
}

TEST_F(RectTransformTest, AnchorsPivotAndSizeDeltaPlaceTheRectangle) {
  GameObject& canvas = UiFactory::Canvas();
  GameObject& e = UiFactory::Element(canvas.transform(), "E", {0, 0}, {200, 100});
  auto* rt = RectTransform::Of(e);
  // Centre anchors: centred on the screen.
  EXPECT_EQ(rt->worldRect(), Rect(860, 490, 200, 100));

  // Anchored to the top-right corner with the pivot there, 10 units in.
  rt->SetAnchors({1, 1}, {1, 1});
  rt->SetPivot({1, 1});
  rt->SetAnchoredPosition({-10, -10});
  // The right edge is 1920 - 10 = 1910 and the top 1080 - 10 = 1070; less the size, that gives
  // 1710 and 970.
  EXPECT_EQ(rt->worldRect(), Rect(1710, 970, 200, 100));

  // Stretched horizontally with 20 units of margin on each side.
  rt->SetAnchors({0, 0.5f}, {1, 0.5f});
  rt->SetPivot({0.5f, 0.5f});
  // The size delta adds to the span between the anchors: 1920 - 40 = 1880 across, but 0 + 100
  // upwards, where both anchors are at 0.5.
  rt->SetSizeDelta({-40, 100});
  rt->SetAnchoredPosition({0, 0});
  EXPECT_EQ(rt->worldRect(), Rect(20, 490, 1880, 100));
  EXPECT_FLOAT_EQ(rt->offsetMin().x, 20);
  EXPECT_FLOAT_EQ(rt->offsetMax().x, -20);

  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 1000);
  EXPECT_FLOAT_EQ(rt->size().x, 1000);
  EXPECT_FLOAT_EQ(rt->sizeDelta().x, 1000 - 1920);
}

TEST_F(RectTransformTest, ChildrenKeepTheirAnchorsWhenTheParentOrScreenChanges) {
  GameObject& canvas = UiFactory::Canvas();
  GameObject& panel = UiFactory::Element(canvas.transform(), "Panel", {0, 0}, {400, 400});
  GameObject& corner = UiFactory::Element(panel.transform(), "Corner", {-5, -5}, {50, 50});
  auto* c = RectTransform::Of(corner);
  c->SetAnchors({1, 1}, {1, 1});
  c->SetPivot({1, 1});
  c->SetAnchoredPosition({-5, -5});
  // The panel's top right corner is at (1160, 740); 5 units of inset and 50 of size leave (1105,
  // 685).
  EXPECT_EQ(c->worldRect(), Rect(1105, 685, 50, 50));

  RectTransform::Of(panel)->SetSizeDelta({600, 400});
  EXPECT_EQ(c->anchoredPosition(), Vector2(-5, -5));
  EXPECT_EQ(c->worldRect(), Rect(1205, 685, 50, 50));

  // A wider phone: the canvas stays 1920 wide in its units, the element scales with it.
  Screen::SetSize(2400, 1080);
  app.Frame(0.02f);
  const Rect r = c->worldRect();
  EXPECT_NEAR(r.width, 62.5f, 1e-3f);
  // The panel's half width of 300 and the inset of 5 both scale by 1.25: 1200 + 375 - 6.25 =
  // 1568.75.
  EXPECT_NEAR(r.xMax(), 1200 + 300 * 1.25f - 5 * 1.25f, 1e-3f);
}

TEST_F(RectTransformTest, HitTestFollowsRotationAndScale) {
  GameObject& canvas = UiFactory::Canvas();
  GameObject& e = UiFactory::Element(canvas.transform(), "E", {0, 0}, {200, 20});
  auto* rt = RectTransform::Of(e);
  EXPECT_TRUE(rt->ContainsWorldPoint({960 + 90, 540}));
  // After a quarter turn the element reaches only 10 units sideways but 100 upwards, so the two
  // points swap their answers.
  rt->SetLocalEulerAngles({0, 0, 90});
  EXPECT_FALSE(rt->ContainsWorldPoint({960 + 90, 540}));
  EXPECT_TRUE(rt->ContainsWorldPoint({960, 540 + 90}));
  rt->SetLocalScale({0, 1, 1});
  EXPECT_FALSE(rt->ContainsWorldPoint({960, 540}));  // collapsed: never hit
}

}  // namespace
}  // namespace engine
