/*
 * Checks how a panel's anchors follow the screen's safe area. The fixture sets a 2400 by 1080
 * screen, then makes a canvas, an object that detects the safe area and a zero-sized panel under
 * the canvas. A test sets a new safe area, runs one frame and reads the panel's anchors, which are
 * fractions of the screen size; the frame has to come between the two.
 */
#include "core/safe_area_panel.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/screen.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"
#include "frontend/widgets/safe_area_detection.h"

namespace kolvex {
namespace {

using engine::Rect;
using engine::Screen;
using engine::Vector2;

class SafeAreaPanelTest : public ::testing::Test {
 protected:
  SafeAreaPanelTest() {
    Screen::SetSize(2400, 1080);
    canvas = &engine::UiFactory::Canvas();
    GameObject& detector = engine::GameObject::Create("SafeArea");
    detector.AddComponent<SafeAreaDetection>();
    GameObject& p = engine::UiFactory::Element(canvas->transform(), "Panel", {0, 0}, {0, 0});
    panel = &p.AddComponent<SafeAreaPanel>();
    rect = engine::RectTransform::Of(p);
  }
  using GameObject = engine::GameObject;
  // As a member, the application is constructed before the constructor body sets the screen and
  // creates objects.
  engine::Application app;
  GameObject* canvas = nullptr;
  SafeAreaPanel* panel = nullptr;
  engine::RectTransform* rect = nullptr;
};

TEST_F(SafeAreaPanelTest, ANotchOnEitherSideIsMirroredOnTheOther) {
  EXPECT_EQ(rect->anchorMin(), Vector2(0, 0)) << "a full safe area when made";
  EXPECT_EQ(rect->anchorMax(), Vector2(1, 1));

  Screen::SetSafeArea(Rect(100, 0, 2300, 1080));  // notch on the left
  app.Frame(0.02f);
  EXPECT_FLOAT_EQ(rect->anchorMin().x, 100.0f / 2400);
  EXPECT_FLOAT_EQ(rect->anchorMax().x, 2300.0f / 2400);

  // The area now ends at 2300, so 2400 - 2300 = 100 is missing on the right, and the expected
  // anchors equal those of the left notch.
  Screen::SetSafeArea(Rect(0, 0, 2300, 1080));  // turned round: the notch on the right
  app.Frame(0.02f);
  EXPECT_FLOAT_EQ(rect->anchorMin().x, 100.0f / 2400);
  EXPECT_FLOAT_EQ(rect->anchorMax().x, 2300.0f / 2400);

  Screen::SetSafeArea(Rect(0, 50, 2400, 1000));  // full width, inset at the bottom
  app.Frame(0.02f);
  EXPECT_FLOAT_EQ(rect->anchorMin().x, 0);
  EXPECT_FLOAT_EQ(rect->anchorMax().x, 1);
  EXPECT_FLOAT_EQ(rect->anchorMin().y, 50.0f / 1080);
  // Top and bottom are not mirrored: the area ends at 50 + 1000 = 1050, which leaves 30 at the top
  // against 50 at the bottom.
  EXPECT_FLOAT_EQ(rect->anchorMax().y, 1050.0f / 1080);
  // The panel now covers that part of the screen.
  EXPECT_NEAR(rect->worldRect().yMin(), 50, 1e-3f);
}

TEST_F(SafeAreaPanelTest, ADisabledPanelIgnoresChanges) {
  panel->SetEnabled(false);
  Screen::SetSafeArea(Rect(100, 0, 2300, 1080));
  app.Frame(0.02f);
  EXPECT_EQ(rect->anchorMin(), Vector2(0, 0));
  panel->SetEnabled(true);
  // A different area from the one set while disabled, so this frame brings a fresh change; whether
  // the panel catches up on a missed one is not tested.
  Screen::SetSafeArea(Rect(0, 0, 2300, 1080));
  app.Frame(0.02f);
  EXPECT_FLOAT_EQ(rect->anchorMin().x, 100.0f / 2400);
}

}  // namespace
}  // namespace kolvex
