// Drag receiver, click-area forwarder, safe-area detection, the double background and the
// aspect-ratio background image.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/resources.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_factory.h"
#include "frontend/widgets/aspect_ratio_adjusted_image.h"
#include "frontend/widgets/click_area_forwarder.h"
#include "frontend/widgets/drag_receiver.h"
#include "frontend/widgets/safe_area_detection.h"
#include "frontend/widgets/safe_area_double_background.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

using engine::EventTriggerType;
using engine::GameObject;
using engine::PointerEventData;
using engine::Rect;
using engine::RectTransform;
using engine::Screen;
using engine::UiFactory;
using engine::Vector2;

class ScreenFitWidgetsTest : public ::testing::Test {
 protected:
  ScreenFitWidgetsTest() : canvas(UiFactory::Canvas()), ui(app) {}
  engine::Application app;
  GameObject& canvas;
  engine::UiDriver ui;
};

TEST_F(ScreenFitWidgetsTest, DragReceiverRaisesItsThreeEvents) {
  GameObject& surface = UiFactory::Image(canvas.transform(), "DragSurface", {0, 0}, {1000, 600});
  DragReceiver& receiver = surface.AddComponent<DragReceiver>();
  ui.Drag("DragSurface", {200, 0}, 4);  // nobody listens: nothing happens, nothing breaks

  int begins = 0, ends = 0;
  Vector2 moved(0.0f);
  auto b = receiver.OnBeginDragCallback.Subscribe([&] { ++begins; });
  auto d = receiver.OnDragCallback.Subscribe([&](PointerEventData& e) { moved += e.delta; });
  auto e = receiver.OnEndDragCallback.Subscribe([&] { ++ends; });
  ui.Drag("DragSurface", {200, -40}, 4);
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(moved, Vector2(200, -40));

  d.Reset();  // unsubscribed: no more drag steps
  ui.Drag("DragSurface", {100, 0}, 4);
  EXPECT_EQ(moved, Vector2(200, -40));
  EXPECT_EQ(begins, 2);
}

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

TEST_F(ScreenFitWidgetsTest, ClickAreaForwardsTouchesBesideTheButton) {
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

TEST_F(ScreenFitWidgetsTest, ClickAreaResizesToItsBoundary) {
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

TEST_F(ScreenFitWidgetsTest, SafeAreaEventFiresOnEveryChangeEvenWithTheSameWidth) {
  Screen::SetSize(2400, 1080);
  Screen::SetSafeArea(Rect(100, 0, 2300, 1080));
  GameObject::Create("Detector").AddComponent<SafeAreaDetection>();
  GameObject& outside = GameObject::Create("Notched");
  GameObject& inside = GameObject::Create("Plain");
  auto& bg = GameObject::Create("Background").AddComponent<SafeAreaDoubleBackground>();
  bg.objectOutsideSafeZone = engine::Ref<GameObject>(&outside);
  bg.objectInsideSafeZone = engine::Ref<GameObject>(&inside);
  std::vector<Rect> seen;
  auto sub = SafeAreaDetection::OnSafeAreaChanged.Subscribe([&](Rect r) { seen.push_back(r); });
  app.Frame(0.02f);
  EXPECT_TRUE(seen.empty()) << "no change yet";
  EXPECT_TRUE(outside.activeSelf());
  EXPECT_FALSE(inside.activeSelf());

  Screen::SetSafeArea(Rect(0, 0, 2300, 1080));  // the phone turned: same width, other side
  app.Frame(0.02f);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], Rect(0, 0, 2300, 1080));
  app.Frame(0.02f);
  EXPECT_EQ(seen.size(), 1u) << "only changes are reported";

  Screen::SetSafeArea(Rect(0, 0, 2400, 1080));
  app.Frame(0.02f);
  EXPECT_FALSE(outside.activeSelf());
  EXPECT_TRUE(inside.activeSelf());

  bg.SetEnabled(false);
  Screen::SetSafeArea(Rect(50, 0, 2350, 1080));
  app.Frame(0.02f);
  EXPECT_TRUE(inside.activeSelf()) << "a disabled background no longer follows";
}

TEST_F(ScreenFitWidgetsTest, BackgroundImagePicksTheTextureOfTheNearestScreenShape) {
  kolvex_test::ScratchFolder scratch;
  std::filesystem::create_directories(scratch.path() / "Backgrounds");
  auto writePng = [&](const char* name, int w) {
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                 'I', 'H', 'D', 'R', 0, 0, static_cast<unsigned char>(w >> 8),
                                 static_cast<unsigned char>(w & 0xFF), 0, 0, 0x04, 0x38};
    std::ofstream(scratch.path() / "Backgrounds" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png), sizeof png);
  };
  writePng("bg_16_9.png", 1920);
  writePng("bg_18_9.png", 2160);
  writePng("bg_21_9.png", 2520);
  kolvex_test::ScopedEnv env("KOLVEX_RESOURCES", scratch.path().c_str());

  struct Case {
    int w, h;
    const char* expected;
  };
  const Case cases[] = {{1920, 1080, "bg_16_9"}, {2160, 1080, "bg_18_9"},
                        {2340, 1080, "bg_21_9"}, {2560, 1080, "bg_21_9"}};
  for (const Case& c : cases) {
    Screen::SetSize(c.w, c.h);
    GameObject& go = UiFactory::Element(canvas.transform(), "Background", {0, 0}, {100, 100});
    auto& raw = go.AddComponent<engine::RawImage>();
    auto& picker = go.AddComponent<AspectRatioAdjustedImage>();
    picker.image = engine::Ref<engine::RawImage>(&raw);
    picker.texture16X9 = "Backgrounds/bg_16_9";
    picker.texture18X9 = "Backgrounds/bg_18_9";
    picker.texture21X9 = "Backgrounds/bg_21_9";
    app.Frame(0.02f);
    ASSERT_NE(raw.texture(), nullptr) << c.w;
    EXPECT_EQ(raw.texture()->name(), c.expected) << c.w << "x" << c.h;
    engine::Destroy(go);
    app.Frame(0.02f);
    EXPECT_EQ(engine::Resources::loadedTextureCount(), 0) << "released once nothing shows it";
  }
}

}  // namespace
}  // namespace kolvex
