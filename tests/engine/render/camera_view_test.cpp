// What a camera sees: boxes moved by transforms, the view test of points and boxes against the
// six planes of the view volume, and a renderer seen through its mesh box, its layer and its
// enabled state.

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/bounds.h"
#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"

namespace engine {
namespace {

TEST(BoundsTest, MovedBoxesAreTheTightBoxAroundTheMovedCorners) {
  const Bounds box = Bounds::FromCenterSize({1, 2, 3}, {2, 4, 6});
  EXPECT_EQ(box.min, glm::vec3(0, 0, 0));
  EXPECT_EQ(box.max, glm::vec3(2, 4, 6));
  EXPECT_EQ(box.extents(), glm::vec3(1, 2, 3));
  EXPECT_TRUE(box.Contains({2, 4, 6}));
  EXPECT_FALSE(box.Contains({2, 4, 6.01f}));

  Bounds grown = box;
  grown.Encapsulate({-1, 5, 3});
  EXPECT_EQ(grown.min, glm::vec3(-1, 0, 0));
  EXPECT_EQ(grown.max, glm::vec3(2, 5, 6));

  // A quarter turn about y swaps the x and z spans; the centre moves as a point.
  Application app;
  GameObject& turned = GameObject::Create("Turned");
  turned.transform().SetPosition({10, 0, 0});
  turned.transform().SetEulerAngles({0, 90, 0});
  turned.transform().SetLocalScale({2, 2, 2});
  const Bounds moved = box.Transformed(turned.transform().localToWorldMatrix());
  EXPECT_NEAR(moved.center().x, 10 + 2 * 3, 1e-4f);
  EXPECT_NEAR(moved.center().y, 4, 1e-4f);
  EXPECT_NEAR(moved.center().z, -2 * 1, 1e-4f);
  EXPECT_NEAR(moved.extents().x, 6, 1e-4f);
  EXPECT_NEAR(moved.extents().y, 4, 1e-4f);
  EXPECT_NEAR(moved.extents().z, 2, 1e-4f);

  // Every corner of the moved box lies in the result.
  for (const glm::vec3& c : box.Corners()) {
    const glm::vec3 p = turned.transform().TransformPoint(c);
    EXPECT_TRUE(
        Bounds::FromCenterSize(moved.center(), moved.size() + glm::vec3(1e-3f)).Contains(p));
  }
}

class CameraViewTest : public ::testing::Test {
 protected:
  CameraViewTest() {
    Screen::SetSize(1600, 900);
    GameObject& go = GameObject::Create("Cam");
    camera = &go.AddComponent<Camera>();
    camera->SetFieldOfView(90);
    camera->nearClipPlane = 0.5f;
    camera->farClipPlane = 100;
  }
  Application app;
  Camera* camera = nullptr;
};

struct PointCase {
  const char* what;
  Vector3 point;
  bool inView;
};

TEST_F(CameraViewTest, PointsInsideTheViewVolumeOnly) {
  // 90 degrees high: the top edge at y = z; 16:9 wide: the side edge at x = z * 16 / 9.
  const PointCase cases[] = {
      {"straight ahead", {0, 0, 10}, true},
      {"behind", {0, 0, -10}, false},
      {"nearer than the near plane", {0, 0, 0.4f}, false},
      {"beyond the far plane", {0, 0, 101}, false},
      {"just under the top edge", {0, 9.9f, 10}, true},
      {"just over the top edge", {0, 10.1f, 10}, false},
      {"just inside the right edge", {17.7f, 0, 10}, true},
      {"just outside the left edge", {-17.9f, 0, 10}, false},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(camera->IsInView(c.point), c.inView);
  }
}

TEST_F(CameraViewTest, ABoxIsInViewWhenAnyPartOfItIs) {
  // Its centre off screen to the right, its left end inside.
  EXPECT_TRUE(camera->IsInView(Bounds::FromCenterSize({19, 0, 10}, {4, 1, 1})));
  EXPECT_FALSE(camera->IsInView(Bounds::FromCenterSize({21, 0, 10}, {4, 1, 1})));
  // Straddling the camera: part of it is ahead.
  EXPECT_TRUE(camera->IsInView(Bounds::FromCenterSize({0, 0, 0}, {1, 1, 4})));
  EXPECT_FALSE(camera->IsInView(Bounds::FromCenterSize({0, 0, -5}, {1, 1, 4})));
  // The camera turned to look along +x: what was ahead is now at its side.
  camera->transform().SetEulerAngles({0, 90, 0});
  EXPECT_FALSE(camera->IsInView(Bounds::FromCenterSize({0, 0, 10}, {1, 1, 1})));
  EXPECT_TRUE(camera->IsInView(Bounds::FromCenterSize({10, 0, 0}, {1, 1, 1})));
}

TEST_F(CameraViewTest, ARendererIsSeenThroughItsBoxItsLayerAndItsState) {
  GameObject& car = GameObject::Create("Car");
  MeshRenderer& mesh = car.AddComponent<MeshRenderer>();
  mesh.localBounds = Bounds::FromCenterSize({0, 0.5f, 0}, {2, 1, 4});
  car.transform().SetPosition({0, 0, 20});
  EXPECT_EQ(mesh.bounds().min, glm::vec3(-1, 0, 18));
  EXPECT_TRUE(camera->Sees(mesh));

  car.transform().SetPosition({0, 0, -20});
  EXPECT_FALSE(camera->Sees(mesh)) << "behind the camera";
  car.transform().SetPosition({0, 0, 20});

  car.SetLayer(9);
  camera->cullingMask = ~(1u << 9);
  EXPECT_FALSE(camera->Sees(mesh)) << "a layer the camera does not draw";
  camera->cullingMask = ~0u;

  mesh.SetEnabled(false);
  EXPECT_FALSE(camera->Sees(mesh)) << "a disabled renderer draws nothing";
}

}  // namespace
}  // namespace engine
