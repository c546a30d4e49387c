// The click-area forwarder: an invisible touch area beside a driving button that passes its
// touches on to the button, and fits itself to the button it stands beside.

#include "vehicle/click_area_forwarder.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_factory.h"

namespace kolvex {
namespace {

using engine::EventTriggerType;
using engine::GameObject;
using engine::PointerEventData;
using engine::RectTransform;
using engine::Screen;
using engine::UiFactory;
using engine::Vector2;

class ClickAreaForwarderTest : public ::testing::Test {
 protected:
  ClickAreaForwarderTest() : canvas(UiFactory::Canvas()), ui(app) {}
  engine::Application app;
  GameObject& canvas;
  engine::UiDriver ui;
};

// A stand-in for a driving button: counts what reaches it.
struct ButtonState {
  int downs = 0, ups = 0;
  bool in = false;
};

GameObject& MakeTarget(GameObject& canvas, const std::string& name, Vector2 pos, ButtonState& s) {
  GameObject& button = UiFactory::Image(canvas.transform(), name, pos, {200, 200});
  auto& trigger = button.AddComponent<engine::EventTrigger>();
  trigger.AddListener(EventTriggerType::PointerDown, [&s](PointerEventData&) { ++s.downs; });
  trigger.AddListener(EventTriggerType::PointerUp, [&s](PointerEventData&) { ++s.ups; });
  trigger.AddListener(EventTriggerType::PointerEnter, [&s](PointerEventData&) { s.in = true; });
  trigger.AddListener(EventTriggerType::PointerExit, [&s](PointerEventData&) { s.in = false; });
  return button;
}

TEST_F(ClickAreaForwarderTest, ClickAreaForwardsTouchesBesideTheButton) {
  ButtonState state;
  GameObject& button = MakeTarget(canvas, "SteerLeft", {-700, -300}, state);
  GameObject& area = UiFactory::Image(canvas.transform(), "LeftArea", {-600, -300}, {500, 400},
                                      engine::Color::clear);
  area.transform().SetSiblingIndex(0);  // under the button
  ClickAreaForwarder& forwarder = area.AddComponent<ClickAreaForwarder>();
  forwarder.button = engine::Ref<GameObject>(&button);
  forwarder.BindTo(area.AddComponent<engine::EventTrigger>());

  // A touch on the invisible area, right of the button, reaches the button.
  ui.PressAt({960 - 450, 540 - 300}, 0);
  EXPECT_EQ(state.downs, 1);
  EXPECT_TRUE(state.in);
  ui.SlideTo(0, Vector2(960 - 100, 540 - 300), 2);  // off the area
  EXPECT_FALSE(state.in);
  ui.Release(0);
  EXPECT_EQ(state.ups, 1);
}

TEST_F(ClickAreaForwarderTest, ClickAreaResizesToItsBoundary) {
  GameObject& left = UiFactory::Image(canvas.transform(), "Left", {-700, 0}, {300, 200});
  GameObject& areaL = UiFactory::Element(canvas.transform(), "AreaL", {-700, 0}, {10, 500});
  GameObject& areaR = UiFactory::Element(canvas.transform(), "AreaR", {0, 0}, {10, 500});
  auto& fl = areaL.AddComponent<ClickAreaForwarder>();
  fl.rightBoundary = engine::Ref<RectTransform>(RectTransform::Of(left));
  auto& fr = areaR.AddComponent<ClickAreaForwarder>();
  fr.leftBoundary = engine::Ref<RectTransform>(RectTransform::Of(left));
  fr.canvas = engine::Ref<engine::Canvas>(canvas.GetComponent<engine::Canvas>());
  fl.Resize();
  fr.Resize();
  EXPECT_FLOAT_EQ(RectTransform::Of(areaL)->size().x, 300);
  EXPECT_FLOAT_EQ(RectTransform::Of(areaL)->size().y, 500) << "height stays";
  // From the button's right edge to the middle of a 1920-wide canvas.
  EXPECT_FLOAT_EQ(RectTransform::Of(areaR)->size().x, 960 - 300);
  EXPECT_FLOAT_EQ(RectTransform::Of(areaR)->position().x, (960 - 700) + 150);

  // On a wider phone the canvas scale (1.25) takes the edge to screen units.
  Screen::SetSize(2400, 1080);
  app.Frame(0.02f);
  fr.Resize();
  EXPECT_FLOAT_EQ(RectTransform::Of(areaR)->position().x, RectTransform::Of(left)->position().x + 1.25f * 150);
  // With neither boundary it stays as it is.
  GameObject& areaN = UiFactory::Element(canvas.transform(), "AreaN", {0, 0}, {10, 10});
  areaN.AddComponent<ClickAreaForwarder>().Resize();
  EXPECT_EQ(RectTransform::Of(areaN)->size(), Vector2(10, 10));
}

}  // namespace
}  // namespace kolvex
