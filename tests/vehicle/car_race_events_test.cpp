// What the car reports to the race and how it is put back, on the flat test track: off-track
// time, soft resets to a checkpoint, hitting a wall at top speed; and, on a test ground with a
// plateau to drive off, a hard landing after a jump.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "race/checkpoint.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "tests/vehicle/support/race_track.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/gearbox.h"
#include "vehicle/presentation/follow_camera.h"
#include "vehicle/sensor.h"
#include "vehicle/wheel.h"

namespace kolvex::testing_vehicle {
namespace {

using engine::Vector3;

class CarRaceEventsTest : public ::testing::Test {
 protected:
  CarRaceEventsTest() : track(BuildRaceTrack(FlatTrackFile())) {}
  CarMovement& SpawnAtStart() { return bed.SpawnPlayer(track.MarkerPosition("StartPosition1")); }
  CarTestBed bed;
  RaceTrack track;
};

TEST_F(CarRaceEventsTest, WheelsOffTrackRaiseTheEventEveryMaxOfftrackTime) {
  // The left wheels stand on the left verge (x -11..-7), the right ones on the road; the car is
  // held before the start.
  CarMovement& car = bed.SpawnPlayer({-7.6f, 0.6f, 30});
  std::vector<float> raised;
  auto sub = car.OnMaxOfftrackTime.Subscribe([&] { raised.push_back(engine::Time::timeSinceLevelLoad()); });
  float firstOfftrack = -1;
  for (int i = 0; i < 50 * 5; ++i) {
    bed.Frame();
    if (firstOfftrack < 0 && car.offtrackTime > 0) firstOfftrack = engine::Time::timeSinceLevelLoad();
  }
  const float limit = bed.assets().gameplaySettings->maxOfftrackTime;
  ASSERT_GT(firstOfftrack, 0);
  EXPECT_TRUE(car.wheelFL->isOfftrack);
  EXPECT_FALSE(car.wheelFR->isOfftrack);
  ASSERT_EQ(raised.size(), 2u);
  // Counted from the first step off track (which adds one step), within a step.
  EXPECT_NEAR(raised[0] - firstOfftrack, limit - bed.dt(), bed.dt() + 1e-3f);
  EXPECT_NEAR(raised[1] - raised[0], limit, bed.dt() + 1e-3f);
}

TEST_F(CarRaceEventsTest, BackOnTheRoadTheOfftrackTimeStartsAgain) {
  CarMovement& car = bed.SpawnPlayer({-7.6f, 0.6f, 30});
  int raised = 0;
  auto sub = car.OnMaxOfftrackTime.Subscribe([&] { ++raised; });
  bed.Run(1.5f);
  EXPECT_GT(car.offtrackTime, 1.0f);
  // Back on the road, all four wheels: the count is gone, and the limit is never reached.
  car.body->SetPosition({0, 0.3f, 30});
  bed.Run(2.0f);
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(car.offtrackTime, 0.0f);
}

TEST_F(CarRaceEventsTest, SoftResetToACheckpointRestoresPoseAndGearAndOneFrameLaterTheVelocity) {
  engine::GameObject& cameraObject = engine::GameObject::Create("Camera");
  auto& camera = cameraObject.AddComponent<FollowCamera>();
  bed.race().followCamera = camera;
  CarMovement& car = SpawnAtStart();
  bed.StartRaceAndLaunch(car);
  cameraObject.transform().SetPosition({1, 2, 3});
  ASSERT_TRUE(bed.RunUntil([&] { return bed.timer().lastCompletedCheckpoint.get() != nullptr; }, 20.0f));
  const Vector3 storedPosition = car.lastCheckpointPosition;
  const Vector3 storedVelocity = car.lastCheckpointVelocity;
  const int storedGear = car.lastCheckpointGear;
  EXPECT_GT(storedVelocity.z, 10.0f);
  EXPECT_NEAR(storedPosition.z, 60.0f, 3.0f);

  // Further on, in a higher gear, the camera elsewhere.
  bed.RunUntil([&] { return car.gearbox->currentGear > storedGear && !car.gearbox->isShifting; }, 20.0f);
  ASSERT_GT(car.gearbox->currentGear, storedGear);
  cameraObject.transform().SetPosition({50, 60, 70});
  int resets = 0;
  auto sub = car.OnReset.Subscribe([&] { ++resets; });

  car.SoftReset(bed.timer().lastCompletedCheckpoint.get(), false);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(car.transform().position(), storedPosition);
  EXPECT_EQ(car.transform().rotation(), car.lastCheckpointRotation);
  EXPECT_EQ(car.gearbox->currentGear, storedGear);
  EXPECT_TRUE(car.body->isKinematic());
  EXPECT_EQ(car.body->velocity(), engine::kZero);

  // The frame of the reset's second half: the car stood still, kinematic, through its steps.
  bed.Frame();
  EXPECT_FALSE(car.body->isKinematic());
  EXPECT_EQ(car.transform().position(), storedPosition);
  EXPECT_EQ(car.body->velocity(), engine::kZero);
  EXPECT_EQ(cameraObject.transform().position(), Vector3(1, 2, 3));

  // One frame later it moves off with the velocity it had at the checkpoint.
  bed.Frame();
  EXPECT_NEAR(engine::Distance(car.body->velocity(), storedVelocity), 0.0f, 0.5f);
  EXPECT_GT(car.transform().position().z, storedPosition.z);
}

TEST_F(CarRaceEventsTest, SoftResetWithoutACheckpointGoesBackToTheSpawnPoseAtRest) {
  engine::GameObject& cameraObject = engine::GameObject::Create("Camera");
  auto& camera = cameraObject.AddComponent<FollowCamera>();
  bed.race().followCamera = camera;
  CarMovement& car = SpawnAtStart();
  bed.StartRaceAndLaunch(car);
  bed.RunUntil([&] { return car.speed > 15.0f; }, 10.0f);
  camera.checkpointSnapshot = FollowCamera::CheckpointSnapshot{};
  cameraObject.transform().SetPosition({5, 5, 5});
  car.SoftReset(nullptr, false);
  EXPECT_EQ(car.transform().position(), car.spawnPosition);
  bed.Frame();
  bed.Frame();
  EXPECT_LT(engine::Magnitude(car.body->velocity()), 0.5f);
  EXPECT_EQ(cameraObject.transform().position(), Vector3(5, 5, 5));
}

TEST_F(CarRaceEventsTest, AWallIsHitAndNotPassedThroughAtTopSpeed) {
  // Across the road toward the right wall (its inner face at x 11), at 200 km/h.
  const float wallFace = 11.0f;
  CarMovement& car = bed.SpawnPlayer({0, 0.6f, 100}, 90.0f);
  std::vector<float> forces;
  auto sub = car.OnObstacleHit.Subscribe([&](float force, float) { forces.push_back(force); });
  bed.StartRaceAndLaunch(car);
  car.body->SetPosition({-8, 0.0f, 100});
  car.body->SetVelocity({200 / 3.6f, 0, 0});
  const float front = 0.5f * bed.assets().carTemplate->volumeSize.z + bed.assets().carTemplate->volumeCenter.z;
  float furthest = -100;
  for (int i = 0; i < 150; ++i) {
    bed.Frame();
    furthest = std::max(furthest, car.transform().position().x + front);
  }
  ASSERT_FALSE(forces.empty());
  EXPECT_GT(forces.front(), 1e5f);
  // Never through: the front of the volume stops at the wall's face (one step's slack).
  EXPECT_LT(furthest, wallFace + 0.1f);
  EXPECT_LT(car.transform().position().x, wallFace);
  EXPECT_LT(car.velocity.x, 5.0f);
}

// A climb of 4 degrees up to a plateau `height` metres high whose end drops off onto the road.
void PlateauJump(float height) {
  const float run = height / std::tan(4.0f * engine::kDeg2Rad);
  Ramp("Climb", {0, 0, 60}, run, height, 8);
  GroundBox("Plateau", {0, height, 60 + run + 10}, {8, 3, 20}, "Asphalt");
}

struct JumpCase {
  float height;
  bool bodyReachesGround;
};

class CarJumpTest : public ::testing::TestWithParam<JumpCase> {};

TEST_P(CarJumpTest, OnlyAHardLandingReachesTheGroundWithTheBody) {
  const JumpCase c = GetParam();
  CarTestBed bed;
  FlatGround();
  PlateauJump(c.height);
  const float edge = 60 + c.height / std::tan(4.0f * engine::kDeg2Rad) + 20;
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, 0});
  std::vector<float> hits;
  auto sub = car.OnGroundHit.Subscribe([&](float force, float) { hits.push_back(force); });
  bed.StartRaceAndLaunch(car);
  ASSERT_TRUE(bed.RunUntil([&] { return car.transform().position().z > edge && !car.grounded; }, 30.0f));
  ASSERT_GT(car.speed, 25.0f);
  // Up the climb and along the plateau the body touches nothing.
  EXPECT_TRUE(hits.empty());
  ASSERT_TRUE(bed.RunUntil([&] { return car.grounded; }, 5.0f));
  EXPECT_GT(car.transform().position().z, edge + 10);  // flew clear of the plateau
  bed.Run(1.0f);
  if (c.bodyReachesGround) {
    ASSERT_FALSE(hits.empty());
    EXPECT_GT(*std::max_element(hits.begin(), hits.end()), 1e4f);
  } else {
    EXPECT_TRUE(hits.empty());
  }
  // Back on its wheels, driving on.
  bed.Run(2.0f);
  EXPECT_GT(car.transform().up().y, 0.95f);
  EXPECT_EQ(car.groundedWheels, 4);
  EXPECT_GT(car.speed, 20.0f);
}

INSTANTIATE_TEST_SUITE_P(Drops, CarJumpTest,
                         ::testing::Values(JumpCase{3.0f, false}, JumpCase{10.0f, true}));

}  // namespace
}  // namespace kolvex::testing_vehicle
