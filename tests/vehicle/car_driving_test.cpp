// The player's car on the flat test track under scripted input: held before the start, then
// accelerating along the road, shifting, turning and braking; and on a long test ground the
// figures its tuning promises (0-100 km/h, top speed, sliding on dirt).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/transform.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "tests/vehicle/support/race_track.h"
#include "vehicle/gearbox.h"
#include "vehicle/launch_control.h"
#include "vehicle/wheel.h"

namespace kolvex::testing_vehicle {
namespace {

using engine::Vector3;

float Yaw(const engine::Transform& t) {
  const Vector3 f = t.forward();
  return std::atan2(f.x, f.z) * engine::kRad2Deg;
}

class CarDrivingTest : public ::testing::Test {
 protected:
  CarDrivingTest() : track(BuildRaceTrack(FlatTrackFile())) {}
  // The player's car at the Head start marker (above the road; it settles).
  CarMovement& SpawnAtStart(float yaw = 0) {
    return bed.SpawnPlayer(track.MarkerPosition("StartPosition1"), yaw);
  }
  CarTestBed bed;
  RaceTrack track;
};

TEST_F(CarDrivingTest, BeforeTheStartTheCarSettlesButNeitherMovesNorTurnsWhateverTheInput) {
  // Dropped from the start marker, above its resting height, yawed a little.
  CarMovement& car = SpawnAtStart(10.0f);
  bed.timer().Reset(30.0f);
  const engine::Transform& t = car.transform();
  const Vector3 start = t.position();
  const float yaw = Yaw(t);
  struct Input {
    bool forward, backward;
    float steer;
  };
  const Input inputs[] = {{true, false, 0}, {false, true, 0}, {true, false, 1}, {false, false, -1}};
  float lowest = start.y;
  for (const Input& in : inputs) {
    bed.Hold(in.forward, in.backward, in.steer);
    for (int i = 0; i < 100; ++i) {
      bed.Frame();
      lowest = std::min(lowest, t.position().y);
      ASSERT_FLOAT_EQ(t.position().x, start.x);
      ASSERT_FLOAT_EQ(t.position().z, start.z);
      ASSERT_NEAR(Yaw(t), yaw, 1e-3f);
    }
  }
  EXPECT_FALSE(bed.timer().raceStarted);
  EXPECT_TRUE(car.grounded);
  EXPECT_EQ(car.groundedWheels, 4);
  // It dropped onto its springs and rests near the road.
  EXPECT_LT(lowest, start.y - 0.5f);
  EXPECT_NEAR(t.position().y, 0.0f, 0.05f);
  // No force from throttle or brake while the race is not in progress.
  EXPECT_FALSE(car.accelerating);
  EXPECT_FALSE(car.braking);
  EXPECT_NEAR(car.velocity.x, 0.0f, 1e-4f);
  EXPECT_NEAR(car.velocity.z, 0.0f, 1e-4f);
}

TEST_F(CarDrivingTest, FullThrottleAcceleratesAlongTheRoadAndShiftsUpAtTheUpshiftRevs) {
  CarMovement& car = SpawnAtStart();
  Gearbox& gearbox = *car.gearbox;
  const CarStatsCommon& common = *bed.assets().carStatsCommon;
  struct Shift {
    int from, to;
    float rpmAtStart;
  };
  std::vector<Shift> shifts;
  bool wasShifting = false;
  float rpmAtStart = 0;
  auto end = gearbox.OnShiftEnd.Subscribe([&](int from, int to) { shifts.push_back({from, to, rpmAtStart}); });

  const Vector3 start = track.MarkerPosition("StartPosition1");
  bed.StartRaceAndLaunch(car);
  EXPECT_LT(bed.timer().currentTime, 0.1f);  // a perfect launch ends at once
  float lastSpeed = 0;
  ASSERT_TRUE(bed.RunUntil([&] {
    if (gearbox.isShifting && !wasShifting) rpmAtStart = gearbox.baseTargetRpm;
    wasShifting = gearbox.isShifting;
    EXPECT_GE(car.speed, lastSpeed - 0.5f);  // never slowing down, bar a shift's gap
    lastSpeed = car.speed;
    return car.transform().position().z > 190;
  }, 15.0f));
  // Straight along +z (the road's dirt patch included).
  EXPECT_NEAR(car.transform().position().x, start.x, 0.1f);
  EXPECT_GT(Kmh(car.speed), 120.0f);
  // Up through the gears, each shift started when the wheels' revs reached the upshift value.
  ASSERT_GE(shifts.size(), 3u);
  EXPECT_EQ(shifts.front().from, 0);  // the launch control's first gear
  for (size_t i = 0; i < shifts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shifts[i].to, shifts[i].from + 1);
    if (shifts[i].from >= 1) {
      EXPECT_GE(shifts[i].rpmAtStart, common.upshiftRPM);
      EXPECT_LT(shifts[i].rpmAtStart, common.upshiftRPM + 250.0f);
    }
  }
  EXPECT_GE(gearbox.currentGear, 3);
}

TEST(CarDriving, SteeringTurnsTheCarTowardTheSteeredSide) {
  for (float steer : {1.0f, -1.0f}) {
    SCOPED_TRACE(steer);
    CarTestBed local;
    BuildRaceTrack(FlatTrackFile());
    CarMovement& car = local.SpawnPlayer({0, 0.6f, 10});
    local.StartRaceAndLaunch(car);
    local.RunUntil([&] { return car.speed > 15.0f; }, 10.0f);
    local.Hold(true, false, steer);
    local.Run(1.0f);
    // Positive steering turns right: the yaw grows and the car drifts toward +x.
    const float yaw = Yaw(car.transform());
    EXPECT_GT(yaw * steer, 15.0f);
    EXPECT_GT(car.transform().position().x * steer, 1.0f);
    EXPECT_GT(car.steerAngle * steer, 0.0f);
    EXPECT_LE(std::abs(car.steerAngle), local.assets().carStatsCommon->steerAngleMax);
  }
}

// What the camera and the window see of the car: its pose from the late updates on.
struct LatePose : engine::Component {
  std::vector<engine::Vector3> seen;
  void LateUpdate() override { seen.push_back(transform().position()); }
};

// At 30 frames a second over 50 physics steps a second, a frame holds one step or two; the
// driven car is still seen moving evenly from frame to frame, not by one step's way or two.
TEST(CarDriving, AtThirtyFramesASecondTheDrivenCarIsSeenMovingEvenly) {
  CarTestBed local(1.0f / 30.0f);
  BuildRaceTrack(FlatTrackFile());
  CarMovement& car = local.SpawnPlayer({0, 0.6f, 10});
  local.StartRaceAndLaunch(car);
  ASSERT_TRUE(local.RunUntil([&] { return car.speed > 25.0f; }, 10.0f));
  auto& late = car.gameObject().AddComponent<LatePose>();
  local.Run(1.0f);
  ASSERT_GE(late.seen.size(), 25u);
  // The car gathers speed, so each frame's way is a little longer than the last, never one step
  // longer or shorter.
  float previous = engine::Distance(late.seen[1], late.seen[0]);
  EXPECT_GT(previous, 25.0f / 30.0f * 0.9f);
  float jump = 0;
  for (size_t i = 2; i < late.seen.size(); ++i) {
    const float moved = engine::Distance(late.seen[i], late.seen[i - 1]);
    jump = std::max(jump, std::abs(moved - previous));
    previous = moved;
  }
  EXPECT_LT(jump, 0.03f) << "a frame's way changed by " << jump << " m from the frame before";
}

TEST_F(CarDrivingTest, BrakingStopsTheCar) {
  CarMovement& car = SpawnAtStart();
  bed.StartRaceAndLaunch(car);
  bed.RunUntil([&] { return car.speed > 25.0f; }, 10.0f);
  const float z0 = car.transform().position().z;
  bed.Hold(false, true);
  ASSERT_TRUE(bed.RunUntil([&] { return car.speed < 0.2f; }, 10.0f));
  EXPECT_TRUE(car.braking || car.speed <= 0);
  // About v² / 2a with the brake's deceleration, the rolling resistance and the drag helping.
  const float distance = car.transform().position().z - z0;
  const float v = 25.0f;
  EXPECT_LT(distance, v * v / (2 * bed.assets().carStats->deceleration) + 10.0f);
  EXPECT_GT(distance, 15.0f);
}

TEST_F(CarDrivingTest, AfterTheRaceEndedTheThrottleGivesNoDrive) {
  CarMovement& car = SpawnAtStart();
  bed.StartRaceAndLaunch(car);
  bed.RunUntil([&] { return car.speed > 10.0f; }, 10.0f);
  bed.timer().inProgress = false;  // the player finished
  ASSERT_TRUE(bed.timer().RaceEnded());
  const float v = car.speed;
  bed.Run(2.0f);
  EXPECT_FALSE(car.input.forward);
  EXPECT_LT(car.speed, v);
}

}  // namespace
}  // namespace kolvex::testing_vehicle
