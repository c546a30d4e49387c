// The developer aids: the boost key, the start robot, the distance helper and the look-at aid.

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/distance_helper.h"
#include "vehicle/look_at_editor.h"
#include "vehicle/nos.h"
#include "vehicle/start_robot.h"

namespace kolvex::testing_vehicle {
namespace {

using engine::Vector3;

TEST(Nos, TheSpaceKeyBoostsThePlayersCarInEveryStep) {
  CarTestBed bed;
  FlatGround();
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, 0});
  auto& nos = engine::GameObject::Create("NOS").AddComponent<NOS>();
  // The boost force is what the factor adds beyond 1: with 1.5, a longitudinal force of 4000 gives
  // 2000 on top.
  nos.powerBoost = 1.5f;
  bed.StartRaceAndLaunch(car);
  bed.RunUntil([&] { return car.speed > 10; }, 10.0f);
  // One frame without the key gives the baseline, so the force seen later can only come from
  // pressing Space.
  bed.Frame();
  EXPECT_EQ(car.boostForce, 0.0f);
  // A queued key takes effect in the next Frame and counts as held until its release is queued, so
  // one call is enough to keep it down.
  bed.app().input().QueueKey(engine::KeyCode::Space, true);
  bed.Frame();
  // The step of this frame already ran with the factor: half the longitudinal force on top.
  EXPECT_GT(car.longitudinalForce, 0.0f);
  EXPECT_NEAR(car.boostForce, car.longitudinalForce * 0.5f, 1e-2f);
  bed.app().input().QueueKey(engine::KeyCode::Space, false);
  bed.Frame();
  bed.Frame();
  EXPECT_EQ(car.boostForce, 0.0f);
}

TEST(Nos, WithoutARaceThereIsNothingToBoost) {
  engine::Application app;
  auto& nos = engine::GameObject::Create("NOS").AddComponent<NOS>();
  nos.powerBoost = 2;
  app.input().QueueKey(engine::KeyCode::Space, true);
  // Capturing starts after the set-up, so only errors logged during the five frames with the key
  // held are counted.
  engine::LogCapture log;
  app.RunFrames(5, 0.02f);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

class StartRobotTest : public ::testing::Test {
 protected:
  // The bed is a member and is built before this body runs, so the ground, the car and the robot
  // all go into a live application. Both pointers refer to objects of that bed and must not be
  // used after it. The robot sits on the game object of the driving input whose override it sets.
  StartRobotTest() {
    FlatGround();
    car = &bed.SpawnPlayer({0, 0.05f, 0});
    robot = &bed.input().gameObject().AddComponent<StartRobot>();
  }
  CarTestBed bed;
  CarMovement* car = nullptr;
  StartRobot* robot = nullptr;
};

TEST_F(StartRobotTest, ItPressesTheThrottleOnTheFrameNearestTheTargetTime) {
  robot->targetReactionTime = 0.1f;
  bed.StartRace(2.0f);
  EXPECT_FALSE(bed.input().overrideInput);
  // If the robot never presses, this stays at -1, which passes the upper bound below but fails the
  // lower one.
  float pressedAt = -1;
  bed.RunUntil([&] {
    if (bed.input().overrideInput) pressedAt = bed.timer().currentTime;
    return bed.input().overrideInput;
  }, 1.0f);
  // The frame whose end is nearest the target: within one frame before it.
  EXPECT_LE(pressedAt, 0.1f);
  // The window is two steps wide: with a step of 0.02 s it runs from 0.06 to 0.1 s.
  EXPECT_GE(pressedAt, 0.1f - 2 * bed.dt());
  EXPECT_TRUE(bed.input().overridenInput.forward);
  EXPECT_FALSE(bed.input().overridenInput.backward);
  EXPECT_TRUE(robot->done);
}

TEST_F(StartRobotTest, ATargetAlreadyPassedPressesInTheFirstFrame) {
  robot->targetReactionTime = -5.0f;
  bed.timer().Reset(2.0f);
  bed.Frame();
  EXPECT_TRUE(bed.input().overrideInput);
}

TEST_F(StartRobotTest, ARaceResetTakesThePressBack) {
  robot->targetReactionTime = -5.0f;
  bed.timer().Reset(2.0f);
  bed.Frame();
  // Without a press there would be nothing to take back, and the checks below would pass on a
  // robot that had done nothing.
  ASSERT_TRUE(robot->done);
  // No frame runs between the event and the checks, so the robot has to undo its press inside the
  // handler, not in a later update.
  bed.race().OnReset.Raise();
  EXPECT_FALSE(robot->done);
  EXPECT_FALSE(bed.input().overrideInput);
  // The stored snapshot is cleared as well as the flag, so no held throttle is left behind for the
  // next override.
  EXPECT_EQ(bed.input().overridenInput, DrivingInputSnapshot{});
}

TEST(DeveloperAids, DistanceAndLookAt) {
  engine::Application app;
  engine::GameObject& a = engine::GameObject::Create("A");
  engine::GameObject& b = engine::GameObject::Create("B");
  // A 3-4-5 triangle: the distance is the root of 9 + 16, which is 5, and the direction from A to
  // B is (3/5, 0, 4/5), the vector expected below.
  b.transform().SetPosition({3, 0, 4});
  auto& distance = engine::GameObject::Create("Distance").AddComponent<DistanceHelper>();
  distance.transform1 = a.transform();
  distance.transform2 = b.transform();
  auto& look = engine::GameObject::Create("Look").AddComponent<LookAtEditor>();
  look.looker = a.transform();
  look.lookee = b.transform();
  engine::LogCapture log;
  app.Frame(0.02f);
  EXPECT_FLOAT_EQ(distance.distance, 5.0f);
  EXPECT_LT(engine::Angle(a.transform().forward(), Vector3(0.6f, 0, 0.8f)), 0.01f);
  EXPECT_TRUE(log.Contains("rotation set."));
  // Without both ends they do nothing.
  look.lookee.reset();
  // The message of the first frame would otherwise still be in the capture and fail the last
  // check.
  log.Clear();
  app.Frame(0.02f);
  EXPECT_FALSE(log.Contains("rotation set."));
}

}  // namespace
}  // namespace kolvex::testing_vehicle
