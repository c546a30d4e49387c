// World-space canvases in the window: projected through the scene's camera, at the size their
// distance gives them, under every overlay, and left out where they reach behind the camera or
// when no camera draws the scene.

#include "app/desktop/ui_world_view.h"

#include <gtest/gtest.h>

#include "app/desktop/ui_view.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "support/scratch_folder.h"

namespace kolvex::app {
namespace {

using engine::GameObject;
using engine::UiFactory;

class UiWorldViewTest : public ::testing::Test {
 protected:
  UiWorldViewTest() : app(engine::ApplicationOptions::InFolder(dir.path())) {
    engine::Screen::SetSize(960, 540);
    GameObject& eye = GameObject::Create("Eye");
    eye.SetTag("MainCamera");
    camera = &eye.AddComponent<engine::Camera>();
    camera->SetFieldOfView(90);
    // 2 m x 1 m, 10 m ahead, facing the camera.
    label = &UiFactory::WorldCanvas("Label", {200, 100}, 0.01f);
    label->transform().SetPosition({0, 0, 10});
    UiFactory::Image(label->transform(), "Back", {0, 0}, {200, 100}, engine::Color(0, 0, 0, 0.5f));
    text = UiFactory::Text(label->transform(), "Text", {0, 0}, {200, 100}, "HELLO")
               .GetComponent<engine::Text>();
    text->fontSize = 50;
  }

  std::vector<UiItem> Build() {
    app.Frame(0.02f);
    std::vector<UiItem> items;
    BuildUiView({960, 540}, items);
    return items;
  }

  kolvex_test::ScratchFolder dir;
  engine::Application app;
  engine::Camera* camera = nullptr;
  GameObject* label = nullptr;
  engine::Text* text = nullptr;
};

TEST_F(UiWorldViewTest, AWorldCanvasIsDrawnWhereTheCameraSeesIt) {
  const std::vector<UiItem> items = Build();
  ASSERT_EQ(items.size(), 2u);
  // Half a metre up at 10 m, 90 degrees high: 0.05 of the half height above the middle; a metre
  // to the side at 16:9: 0.05625 of the half width.
  const UiItem& back = items[0];
  EXPECT_NEAR(back.min.x, 480 - 0.05625f * 480, 0.01f);
  EXPECT_NEAR(back.max.x, 480 + 0.05625f * 480, 0.01f);
  EXPECT_NEAR(back.min.y, 270 - 0.05f * 270, 0.01f);
  EXPECT_NEAR(back.max.y, 270 + 0.05f * 270, 0.01f);
  EXPECT_EQ(back.corners[0], back.min) << "top left first";
  EXPECT_EQ(back.clipMin, glm::vec2(0, 0));
  EXPECT_EQ(back.clipMax, glm::vec2(960, 540));
  // 27 pixels for its 100 units: 50 units of text are 13.5 pixels.
  ASSERT_EQ(items[1].kind, UiItem::Kind::Text);
  EXPECT_NEAR(items[1].glyphs.at(0).pixels, 13.5f, 0.01f);

  // Twice as far: half the size.
  label->transform().SetPosition({0, 0, 20});
  const std::vector<UiItem> far = Build();
  ASSERT_EQ(far.size(), 2u);
  EXPECT_NEAR(far[1].glyphs.at(0).pixels, 6.75f, 0.01f);
}

TEST_F(UiWorldViewTest, WorldCanvasesComeUnderEveryOverlay) {
  GameObject& hud = UiFactory::Canvas("HUD", -5);
  UiFactory::Image(hud.transform(), "Button", {0, 0}, {100, 100});
  const std::vector<UiItem> items = Build();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].kind, UiItem::Kind::Image);
  EXPECT_NEAR(items[2].max.x - items[2].min.x, 50, 0.01f) << "the overlay, last, in screen pixels";
}

TEST_F(UiWorldViewTest, NothingBehindTheCameraOrWithoutOne) {
  label->transform().SetPosition({0, 0, -10});
  EXPECT_TRUE(Build().empty());
  // Straddling the camera's plane: a graphic with a corner behind it is left out.
  label->transform().SetPosition({0, 0, 0.1f});
  label->transform().SetEulerAngles({0, 90, 0});
  EXPECT_TRUE(Build().empty());
  label->transform().SetPosition({0, 0, 10});
  label->transform().SetEulerAngles({0, 0, 0});
  camera->SetEnabled(false);
  EXPECT_TRUE(Build().empty());
  EXPECT_EQ(WorldCanvasCamera(), nullptr);
}

TEST_F(UiWorldViewTest, TheMainCameraIsTheOneWorldCanvasesAreSeenThrough) {
  GameObject& other = GameObject::Create("Other");
  engine::Camera& second = other.AddComponent<engine::Camera>();
  second.depth = -10;
  EXPECT_EQ(WorldCanvasCamera(), camera) << "the main camera, whatever the depths";
  camera->gameObject().SetTag("Untagged");
  EXPECT_EQ(WorldCanvasCamera(), &second) << "else the first by depth";
}

}  // namespace
}  // namespace kolvex::app
