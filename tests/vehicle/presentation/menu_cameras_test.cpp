// The showroom's orbit camera (one finger orbits, two pinch, the pitch clamped, the pose eased)
// and the smooth chase camera (follows from behind and above, turns toward the direction of
// travel, keeps its direction at a standstill).

#include <gtest/gtest.h>

#include <cmath>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/ui/event_data.h"
#include "vehicle/presentation/camera_smooth_follow.h"
#include "vehicle/presentation/camera_touch_rotation.h"
#include "vehicle/presentation/drag_source.h"

namespace kolvex {
namespace {

// The length of every frame in these tests. The zoom expectation multiplies by it, while the orbit
// expectations use a plain factor of 0.02 that merely has the same value, so changing this
// constant should not change those.
constexpr float kDt = 0.02f;

// Shared by both camera fixtures. Input is queued first and takes effect in the next Frame, which
// is why the tests queue moves and then step.
class MenuCameraTest : public ::testing::Test {
 protected:
  void Frame() { app.Frame(kDt); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  engine::Input& input() { return app.input(); }

  engine::Application app;
};

class CameraTouchRotationTest : public MenuCameraTest {
 protected:
  // The camera stands 2 above and 6 behind the target and looks down by 15 degrees. The orbit
  // takes its starting angles and distance from this pose in the first frame, so each test steps
  // one frame before it measures or drags.
  CameraTouchRotationTest() {
    engine::GameObject& targetObject = engine::GameObject::Create("Stand");
    target = &targetObject.transform();
    engine::GameObject& cameraObject = engine::GameObject::Create("MenuCamera");
    cameraObject.transform().SetPositionAndRotation({0, 2, -6}, engine::Euler(15, 0, 0));
    orbit = &cameraObject.AddComponent<CameraTouchRotation>();
    orbit->target = target;
    // At a speed of 10 one unit of drag turns the orbit by 10 x 0.02 = 0.2 degrees.
    orbit->xSpeed = 10;
    orbit->ySpeed = 10;
    orbit->yMinLimit = -10;
    orbit->yMaxLimit = 60;
    orbit->minDistance = 2;
    orbit->maxDistance = 12;
  }
  // One finger down now, then moved by `delta` in each of `frames` frames.
  void DragFinger(int finger, glm::vec2 from, glm::vec2 delta, int frames) {
    // The press gets a frame of its own, so the first move has a position to be measured from.
    // Positions are absolute and grow by delta each frame, which gives every frame the same
    // movement. The finger is still down on return; the caller lifts it.
    input().QueuePointerDown(finger, from);
    Frame();
    for (int i = 1; i <= frames; ++i) {
      input().QueuePointerMove(finger, from + delta * static_cast<float>(i));
      Frame();
    }
  }

  engine::Transform* target = nullptr;
  CameraTouchRotation* orbit = nullptr;
};

TEST_F(CameraTouchRotationTest, ItStartsFromTheCamerasPoseAndDistance) {
  Frame();
  const float expected = std::sqrt(2.0f * 2.0f + 6.0f * 6.0f);
  EXPECT_NEAR(orbit->distance, expected, 1e-4f);
  EXPECT_NEAR(orbit->desiredDistance, expected, 1e-4f);
  EXPECT_NEAR(orbit->pitch, 15, 1e-3f);
  EXPECT_NEAR(orbit->yaw, 0, 1e-3f);
}

TEST_F(CameraTouchRotationTest, WithoutATargetItMakesOneAheadOfTheCamera) {
  engine::GameObject& cameraObject = engine::GameObject::Create("Other");
  cameraObject.transform().SetPositionAndRotation({10, 0, 0}, engine::Identity());
  CameraTouchRotation& free = cameraObject.AddComponent<CameraTouchRotation>();
  // Set before the first frame, because it decides how far ahead the new target is placed: from
  // (10, 0, 0) looking along +z, that is z = 4.
  free.distance = 4;
  Frame();
  ASSERT_TRUE(free.target);
  EXPECT_EQ(free.target->gameObject().name(), "Cam Target");
  EXPECT_NEAR(free.target->position().z, 4, 1e-4f);
  EXPECT_NEAR(free.distance, 4, 1e-4f);
}

TEST_F(CameraTouchRotationTest, OneFingerOrbitsAndThePitchStaysWithinItsLimits) {
  Frame();
  DragFinger(0, {900, 500}, {5, 0}, 4);
  EXPECT_NEAR(orbit->yaw, 4 * 5 * 10 * 0.02f, 1e-3f) << "delta.x x xSpeed x 0.02 per moved frame";
  EXPECT_NEAR(orbit->pitch, 15, 1e-3f);
  // Dragging up (screen y grows upward) lowers the pitch: pitch -= delta.y x ySpeed x 0.02, to the limit.
  input().QueuePointerUp(0);
  // The lifted finger needs this frame to go away before the next one is pressed, or the two could
  // count as a pinch.
  Frame();
  // Five moves of 40 would take 5 x 40 x 0.2 = 40 degrees off the pitch, from 15 to -25, so the
  // limit of -10 has to stop it.
  DragFinger(1, {900, 500}, {0, 40}, 5);
  EXPECT_FLOAT_EQ(orbit->pitch, -10);
  input().QueuePointerUp(1);
  Frames(200);
  // Eased toward the pose asked for: it gets there once the fingers are off.
  const engine::Quaternion wanted = engine::Euler(orbit->pitch, orbit->yaw, 0);
  EXPECT_LT(engine::Angle(orbit->transform().rotation(), wanted), 0.05f);
  // It stays at its distance from the target, looking at it.
  EXPECT_NEAR(engine::Distance(orbit->transform().position(), target->position()), orbit->distance, 1e-3f);
  const engine::Vector3 toTarget = engine::Normalized(target->position() - orbit->transform().position());
  EXPECT_GT(engine::Dot(toTarget, orbit->transform().forward()), 0.9999f);
}

TEST_F(CameraTouchRotationTest, TwoFingersSpreadingBringTheCameraCloserWithinTheLimits) {
  Frame();
  const float before = orbit->desiredDistance;
  // Both fingers go down in the same frame, so there is no frame with a single finger that could
  // orbit.
  input().QueuePointerDown(0, {800, 500});
  input().QueuePointerDown(1, {1000, 500});
  Frame();
  input().QueuePointerMove(0, {780, 500});
  input().QueuePointerMove(1, {1020, 500});
  Frame();
  // previous spread 200, now 240: (200 - 240) x dt x zoomRate x 0.0025 x |distance|.
  EXPECT_NEAR(orbit->desiredDistance, before + (-40.0f) * kDt * orbit->zoomRate * 0.0025f * before, 1e-3f);
  // Carries on from the move above, which was step 1, widening the spread by 40 each frame until
  // the minimum distance stops the zoom.
  for (int i = 2; i < 200; ++i) {
    input().QueuePointerMove(0, {800.0f - 20 * i, 500});
    input().QueuePointerMove(1, {1000.0f + 20 * i, 500});
    Frame();
  }
  EXPECT_FLOAT_EQ(orbit->desiredDistance, orbit->minDistance);
  EXPECT_NEAR(orbit->yaw, 0, 1e-4f) << "two fingers never orbit";
}

TEST_F(CameraTouchRotationTest, ThreeFingersNeitherOrbitNorZoomButTheCameraEasesOn) {
  Frame();
  // Asks for 20 x 0.2 = 4 degrees of yaw in a single frame, so the camera's rotation still lags
  // behind when the three fingers come down. The last check relies on that lag.
  DragFinger(0, {900, 500}, {20, 0}, 1);
  input().QueuePointerUp(0);
  Frame();
  const float yaw = orbit->yaw;
  const float distance = orbit->desiredDistance;
  const engine::Quaternion before = orbit->transform().rotation();
  for (int finger = 0; finger < 3; ++finger) input().QueuePointerDown(finger, {600.0f + 200 * finger, 500});
  Frame();
  for (int step = 1; step <= 5; ++step) {
    for (int finger = 0; finger < 3; ++finger) {
      // The outer fingers move apart by 30 a step, to x = 450 and 1150 at the end, while all three
      // rise by 10. The gesture thus holds both a pinch and a drag, and neither may take effect.
      input().QueuePointerMove(finger, {600.0f + 200 * finger + 30 * step * (finger - 1), 500.0f + 10 * step});
    }
    Frame();
  }
  EXPECT_FLOAT_EQ(orbit->yaw, yaw);
  EXPECT_FLOAT_EQ(orbit->desiredDistance, distance);
  EXPECT_GT(engine::Angle(orbit->transform().rotation(), before), 0.0f) << "still easing toward the yaw";
}

TEST_F(CameraTouchRotationTest, TheDragSurfaceKeepsItsDeltaAndIsListenedToOnce) {
  engine::GameObject& surface = engine::GameObject::Create("DragArea");
  DragSource& source = surface.AddComponent<DragSource>();
  orbit->dragSource = &source;
  Frame();
  orbit->gameObject().SetActive(false);
  orbit->gameObject().SetActive(true);  // enabled again: set up again
  // A second subscription from enabling again would make each drag count twice.
  EXPECT_EQ(source.OnDragCallback.subscriberCount(), 1u);
  engine::PointerEventData data;
  data.delta = {3, -2};
  source.OnDragCallback.Raise(data);
  EXPECT_EQ(orbit->dragDelta, glm::vec2(3, -2));
}

TEST_F(CameraTouchRotationTest, TheMousesDragOnTheSurfaceOrbitsAsOneFingerDoes) {
  engine::GameObject& surface = engine::GameObject::Create("DragArea");
  DragSource& source = surface.AddComponent<DragSource>();
  orbit->dragSource = &source;
  Frame();
  const float yaw = orbit->yaw, pitch = orbit->pitch;
  engine::PointerEventData data;
  data.pointerId = engine::Input::kMousePointer;
  data.delta = {6, 0};
  source.OnDragCallback.Raise(data);
  data.delta = {4, 2};
  source.OnDragCallback.Raise(data);  // two moves in one frame: both count
  Frame();
  // The two moves add up before the frame uses them: 6 + 4 = 10 across gives 2 degrees of yaw, and
  // 2 upward takes 0.4 off the pitch.
  EXPECT_NEAR(orbit->yaw, yaw + 10 * orbit->xSpeed * 0.02f, 1e-3f);
  EXPECT_NEAR(orbit->pitch, pitch - 2 * orbit->ySpeed * 0.02f, 1e-3f);
  Frame();
  EXPECT_NEAR(orbit->yaw, yaw + 10 * orbit->xSpeed * 0.02f, 1e-3f) << "taken once";
  // A finger's drag on the surface is its touch, which the orbit reads already.
  data.pointerId = 0;
  source.OnDragCallback.Raise(data);
  Frame();
  EXPECT_NEAR(orbit->yaw, yaw + 10 * orbit->xSpeed * 0.02f, 1e-3f);
}

TEST(CameraTouchRotationClamp, AnAngleIsBroughtIntoOneTurnOnceThenClamped) {
  struct Case {
    float angle, min, max, expected;
  };
  // At most one turn is added or taken away before clamping: 370 becomes 10, but 725 becomes 365
  // and is then held at 80, where full wrapping would have given 5.
  for (const Case& c : {Case{370, -80, 80, 10}, Case{-370, -80, 80, -10}, Case{725, -80, 80, 80},
                        Case{100, -80, 80, 80}, Case{-100, -80, 80, -80}, Case{30, -80, 80, 30}}) {
    EXPECT_FLOAT_EQ(CameraTouchRotation::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
  }
}

class CameraSmoothFollowTest : public MenuCameraTest {
 protected:
  // The car stays at the origin, so the camera's position (0, 5, -10) is also its offset from the
  // target.
  CameraSmoothFollowTest() {
    engine::GameObject& car = engine::GameObject::Create("Car");
    target = &car.transform();
    engine::GameObject& cameraObject = engine::GameObject::Create("ChaseCamera");
    cameraObject.transform().SetPosition({0, 5, -10});
    follow = &cameraObject.AddComponent<CameraSmoothFollow>();
    follow->target = target;
  }
  engine::Transform* target = nullptr;
  CameraSmoothFollow* follow = nullptr;
};

TEST_F(CameraSmoothFollowTest, ItIsTheRegisteredOneAndResetAnchorsOnTheTarget) {
  EXPECT_EQ(CameraSmoothFollow::Latest(), follow);
  target->SetPositionAndRotation({1, 0, 2}, engine::Euler(0, 90, 0));
  follow->Reset(target);
  EXPECT_EQ(follow->followOffset, engine::Vector3(0, 5, -10));
  // The target's (1, 0, 2) plus the offset (0, 5, -10), which is not turned with the heading of 90
  // degrees.
  EXPECT_EQ(follow->lastTargetPosition, engine::Vector3(1, 5, -8));
  // The velocity starts out along the target's heading, +x at a yaw of 90, and at 2 it is above
  // the standstill limit of 1.
  EXPECT_NEAR(follow->smoothedVelocity.x, 2, 1e-5f);
  EXPECT_NEAR(follow->wantedYaw, 90, 1e-3f);
  EXPECT_NEAR(follow->currentHeight, 5, 1e-5f);
  follow->Reset(nullptr);  // nothing without a target
  EXPECT_NEAR(follow->wantedYaw, 90, 1e-3f);
}

TEST_F(CameraSmoothFollowTest, ItTurnsTowardTheDirectionOfTravelAndKeepsItAtAStandstill) {
  follow->Reset(target);
  // The car drives along +x at 10 m/s.
  for (int i = 1; i <= 200; ++i) {
    target->SetPosition({0.2f * i, 0, 0});
    Frame();
  }
  // Travel along +x is a yaw of 90, reached from the 0 that Reset took from the target. The
  // current yaw eases after the wanted one, hence its wider tolerance.
  EXPECT_NEAR(follow->wantedYaw, 90, 0.5f);
  EXPECT_NEAR(follow->currentYaw, 90, 1.0f);
  // Behind the car (toward -x) and at the height asked for, looking at the car.
  const engine::Vector3 camera = follow->transform().position();
  EXPECT_LT(camera.x, target->position().x);
  // The anchor already lies 5 above the target through the offset, and the second 5 comes on top
  // of that.
  EXPECT_NEAR(camera.y, 0 + 5 + 5, 0.1f);
  // At a standstill (|v| <= 1) the direction stays.
  for (int i = 0; i < 100; ++i) Frame();
  // The target no longer moves, so the velocity dies away. A yaw worked out from a vanishing
  // velocity would be meaningless, so the last one has to be kept.
  EXPECT_NEAR(follow->wantedYaw, 90, 0.5f);
}

TEST_F(CameraSmoothFollowTest, WithoutFollowingTheVelocityItTakesTheTargetsHeading) {
  // Switched off before Reset. The target then moves along +x but faces -45 degrees, so following
  // the travel would give 90, while its heading reads 315 within one positive turn.
  follow->followVelocity = false;
  target->SetRotation(engine::Euler(0, -45, 0));
  follow->Reset(target);
  for (int i = 1; i <= 50; ++i) {
    target->SetPosition({0.2f * i, 0, 0});
    Frame();
  }
  EXPECT_NEAR(follow->wantedYaw, 315, 1e-3f);
}

}  // namespace
}  // namespace kolvex
