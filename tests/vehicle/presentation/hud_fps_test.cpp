/*
 * Feeds the frame-rate label with frames of a chosen length and reads back the text, colors and
 * layout it drew, then checks a spinning UI image in the same way. Refresh turns accumulatedFps
 * and frameCount into an average, and that average into the text and the red or green state. Some
 * tests let application frames fill the two fields, others set them and call Refresh directly.
 */
#include "vehicle/presentation/hud_fps.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/gui.h"
#include "engine/render/screen.h"
#include "engine/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"
#include "vehicle/presentation/image_rotation.h"

namespace kolvex {
namespace {

class HudFpsTest : public ::testing::Test {
 protected:
  HudFpsTest() : fps(engine::GameObject::Create("FPS").AddComponent<HUDFPS>()) {}
  // The label drawn in the last GUI pass.
  std::string Label() const {
    // With no label drawn the placeholder fails the comparison, where back() on an empty list
    // would be undefined.
    const auto& labels = engine::GUI::labels();
    return labels.empty() ? "<none>" : labels.back().text;
  }
  // Declared ahead of fps because members are built in this order, and building fps already
  // creates a game object.
  engine::Application app;
  HUDFPS& fps;
};

TEST_F(HudFpsTest, ShowsTheAverageRateWithTheDecimalsAskedFor) {
  app.RunFrames(30, 1.0f / 60);  // 0.5 s at 60 frames per second: the first refresh
  app.Frame(1.0f / 60);
  EXPECT_EQ(Label(), "60.0 FPS");
  EXPECT_FALSE(fps.showingRed());

  struct Case {
    int decimals;
    std::string text;
  };
  // The average is 600 / 10 = 60 in each row. The number of decimals is held between 0 and 10, so
  // 12 prints ten zeros and -1 prints none.
  for (const Case& c : {Case{12, "60.0000000000"}, Case{0, "60"}, Case{-1, "60"}, Case{3, "60.000"}}) {
    fps.nbDecimal = c.decimals;
    fps.accumulatedFps = 600;
    fps.frameCount = 10;
    fps.Refresh();
    EXPECT_EQ(fps.fpsText, c.text) << c.decimals;
  }
}

TEST_F(HudFpsTest, TurnsRedOnlyOnADropOfMoreThanOne) {
  // Four frames that sum to rate * 4 average to exactly the rate asked for.
  auto refreshAt = [&](float rate) {
    fps.accumulatedFps = rate * 4;
    fps.frameCount = 4;
    fps.Refresh();
  };
  refreshAt(60);
  refreshAt(59.5f);
  EXPECT_FALSE(fps.showingRed()) << "a drop of 0.5";
  refreshAt(60);
  refreshAt(58.5f);
  EXPECT_TRUE(fps.showingRed()) << "a drop of 1.5";
  // The same rate again is a drop of 0, so the red goes out: each refresh compares with the one
  // before, not with the earlier 60.
  refreshAt(58.5f);
  EXPECT_FALSE(fps.showingRed());
  app.Frame(1.0f / 60);
  const engine::GuiLabel& label = engine::GUI::labels().back();
  ASSERT_NE(label.style.normal.background, nullptr);
  EXPECT_EQ(label.style.normal.background->GetPixel(0, 0), fps.greenColor);
}

TEST_F(HudFpsTest, AFreezeKeepsTheLastTextAndAfterItANumberShows) {
  app.RunFrames(31, 1.0f / 30);  // refreshes at 0 s and 0.5 s... showing 30
  EXPECT_EQ(Label(), "30.0 FPS");
  engine::Time::SetTimeScale(0);
  app.RunFrames(100, 1.0f / 30);
  EXPECT_EQ(Label(), "30.0 FPS") << "the refresh waits in game time";
  engine::Time::SetTimeScale(1);
  // These 40 frames last 0.8 s, longer than the 0.5 s between refreshes. Frozen frames have a
  // delta time of 0, and a rate divided by it would spoil the average with inf or nan.
  app.RunFrames(40, 1.0f / 50);
  EXPECT_EQ(Label().find("nan"), std::string::npos);
  EXPECT_EQ(Label().find("inf"), std::string::npos);
  EXPECT_NE(Label(), "30.0 FPS") << "refreshed after the freeze";
  // The average may mix frames at 30 and at 50 per second, so anything between the two passes.
  EXPECT_GT(fps.lastFps, 29.0f);
  EXPECT_LT(fps.lastFps, 51.0f);
}

TEST_F(HudFpsTest, LabelIsLaidOutOnTheReferenceScreenAndScaled) {
  // Both axes scale by 1.25, so x goes from 10 to 12.5 and y from 75 to 93.75.
  engine::Screen::SetSize(2400, 1350);
  app.Frame(0.02f);
  const engine::GuiLabel& label = engine::GUI::labels().back();
  EXPECT_FLOAT_EQ(label.rect.x, 10 * 2400.0f / 1920);
  EXPECT_FLOAT_EQ(label.rect.y, 75 * 1350.0f / 1080);
  EXPECT_FLOAT_EQ(label.rect.width, 100 * 2400.0f / 1920);
  EXPECT_FLOAT_EQ(label.rect.height, 50 * 1350.0f / 1080);
  EXPECT_EQ(label.style.fontSize, 50 * 1350 / 1080);  // 62, integer arithmetic
  EXPECT_EQ(label.style.normal.textColor, engine::Color::white);
  EXPECT_EQ(label.style.alignment, engine::TextAnchor::MiddleCenter);
  EXPECT_EQ(label.text, " FPS") << "nothing counted yet";
}

TEST(ImageRotationTest, SpinsAboutItsOwnZAtItsSpeed) {
  engine::Application app;
  engine::GameObject& canvas = engine::UiFactory::Canvas();
  engine::GameObject& spinner = engine::UiFactory::Image(canvas.transform(), "Spinner", {0, 0}, {64, 64});
  spinner.AddComponent<ImageRotation>().rotateSpeed = 90;
  app.RunFrames(10, 0.1f);
  // Ten frames of 0.1 s at 90 degrees per second make 90 degrees; the frozen frames below add
  // nothing.
  EXPECT_NEAR(spinner.transform().localEulerAngles().z, 90, 1e-3f);
  engine::Time::SetTimeScale(0);
  app.RunFrames(10, 0.1f);
  EXPECT_NEAR(spinner.transform().localEulerAngles().z, 90, 1e-3f);
}

}  // namespace
}  // namespace kolvex
