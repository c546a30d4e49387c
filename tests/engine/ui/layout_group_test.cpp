/*
 * Builds small lists under a canvas, runs the layout and compares the resulting rectangles with
 * sums worked out by hand. One case stacks rows vertically in a list that fits its height to them,
 * the other centres two items in a fixed bar. Layout runs either when forced through the canvas or
 * as part of a frame.
 */
#include "engine/ui/layout_group.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"

namespace engine {
namespace {

TEST(LayoutGroupTest, ListStacksRowsAndGrowsWithThem) {
  Application app;
  GameObject& canvas = UiFactory::Canvas();
  GameObject& list = UiFactory::Element(canvas.transform(), "Rows", {0, 0}, {600, 10});
  RectTransform& lr = *RectTransform::Of(list);
  // Anchor and pivot both sit at the top centre, so the list grows downwards and its top edge
  // stays put.
  lr.SetAnchors({0.5f, 1}, {0.5f, 1});
  lr.SetPivot({0.5f, 1});
  lr.SetAnchoredPosition({0, 0});
  auto& group = list.AddComponent<VerticalLayoutGroup>();
  // 10 at the left and right, 20 at the top and bottom.
  group.padding = {10, 10, 20, 20};
  group.spacing = 5;
  group.childControlWidth = true;
  auto& fitter = list.AddComponent<ContentSizeFitter>();
  fitter.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  std::vector<GameObject*> rows;
  for (int i = 0; i < 3; ++i) {
    rows.push_back(&UiFactory::Image(list.transform(), "Row" + std::to_string(i), {0, 0}, {100, 50}));
  }
  // The preferred height of 20 wins over the rectangle's 30 in the sums below.
  UiFactory::Image(list.transform(), "Separator", {0, 0}, {100, 30})
      .AddComponent<LayoutElement>()
      .preferredHeight = 20;
  GameObject& hidden = UiFactory::Image(list.transform(), "Hidden", {0, 0}, {100, 999});
  hidden.SetActive(false);
  Canvas::ForceUpdateCanvases();

  // Comes to 225. Four visible children leave three gaps; the inactive one adds neither its 999
  // nor a gap.
  EXPECT_FLOAT_EQ(lr.size().y, 20 + 3 * 50 + 20 + 3 * 5 + 20) << "rows, separator, spacing, padding";
  // Rows run down from the list's top, full width less the padding.
  const Rect top = lr.worldRect();
  for (int i = 0; i < 3; ++i) {
    const Rect r = RectTransform::Of(*rows[static_cast<size_t>(i)])->worldRect();
    // Each row takes 50 plus 5 spacing, so row 2 starts 20 + 110 = 130 below the top.
    EXPECT_FLOAT_EQ(r.yMax(), top.yMax() - 20 - i * 55.0f) << i;
    EXPECT_FLOAT_EQ(r.width, 580);
    EXPECT_FLOAT_EQ(r.xMin(), top.xMin() + 10);
  }
  // A row added later is laid out by the next frame.
  GameObject& extra = UiFactory::Image(list.transform(), "Row3", {0, 0}, {100, 50});
  app.Frame(0.02f);
  // The new row follows the separator: 20 padding, 165 for three rows, 25 for the separator and
  // its gap, 210 in all.
  EXPECT_FLOAT_EQ(RectTransform::Of(extra)->worldRect().yMax(), top.yMax() - 20 - 3 * 55.0f - 25);
}

TEST(LayoutGroupTest, HorizontalRowCentresItsChildren) {
  Application app;
  GameObject& canvas = UiFactory::Canvas();
  GameObject& bar = UiFactory::Element(canvas.transform(), "Tabs", {0, 0}, {1000, 100});
  auto& group = bar.AddComponent<HorizontalLayoutGroup>();
  group.spacing = 20;
  group.childAlignment = TextAnchor::MiddleCenter;
  GameObject& a = UiFactory::Image(bar.transform(), "A", {0, 0}, {200, 60});
  GameObject& b = UiFactory::Image(bar.transform(), "B", {0, 0}, {300, 60});
  Canvas::ForceUpdateCanvases();
  // 520 wide together: 240 free on each side of the 1000 bar (x 460..1460 on screen).
  EXPECT_FLOAT_EQ(RectTransform::Of(a)->worldRect().xMin(), 460 + 240);
  // A's width of 200 plus the spacing of 20 puts B at x = 920.
  EXPECT_FLOAT_EQ(RectTransform::Of(b)->worldRect().xMin(), 460 + 240 + 220);
  EXPECT_FLOAT_EQ(RectTransform::Of(b)->worldRect().yMin(), 540 - 30);
  // Widths add up with the spacing, while the height is that of the tallest child.
  EXPECT_EQ(group.preferredSize(), Vector2(520, 60));
}

}  // namespace
}  // namespace engine
