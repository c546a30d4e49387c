// Drag receiver, safe-area detection, the double background and the aspect-ratio background
// image.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/resources.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_factory.h"
#include "frontend/widgets/aspect_ratio_adjusted_image.h"
#include "frontend/widgets/drag_receiver.h"
#include "frontend/widgets/safe_area_detection.h"
#include "frontend/widgets/safe_area_double_background.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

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
