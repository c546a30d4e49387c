// Braking after the finish line: the amount from the car's heading against the line (straight:
// brakePercent, 90 degrees or more: full), written every step while the car is faster than the
// final speed, cleared at the next start.

#include "race/finish_braking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "race/finish.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/car_movement.h"
#include "vehicle/sensor.h"

namespace kolvex::testing_vehicle {
namespace {

// Checks the braking amount in two stages: how it is derived from a car's rotation, and when it is
// handed to the car. The fixture builds a finish line with the braking component on flat ground,
// and the heading cases ask for the amount directly. The other tests raise the timer's race-end
// events, which store one amount per side, then call FixedUpdate by hand and look at each car's
// overrideBraking. The timer events must come after a first frame, because the component
// subscribes during it.
constexpr float kBrakePercent = 0.4f;
constexpr float kFinalSpeed = 8.0f;

class FinishBrakingTest : public ::testing::Test {
 protected:
  FinishBrakingTest() {
    FlatGround();
    engine::GameObject& o = engine::GameObject::Create("Finish");
    auto& sensor = o.AddComponent<Sensor>();
    o.AddComponent<Finish>().sensor = sensor;
    braking = &o.AddComponent<FinishBraking>();
    braking->brakePercent = kBrakePercent;
    // A copy of the settings, so the changed final speed stays with this component and the shared
    // asset keeps its own value.
    auto settings = std::make_shared<GameplaySettings>(*bed.assets().gameplaySettings);
    settings->finishBrakingFinalSpeed = kFinalSpeed;
    braking->settings = settings;
  }
  CarTestBed bed;
  FinishBraking* braking = nullptr;
};

struct HeadingCase {
  const char* name;
  float carYaw;     // degrees about +y
  float carPitch;   // degrees about the car's x: a car on a slope
  float linePitch;  // the finish line tilted about its x
  float amount;
};

class FinishBrakingHeadingTest : public FinishBrakingTest,
                                 public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(FinishBrakingHeadingTest, TheAmountGrowsWithTheAngleToTheLine) {
  const HeadingCase& c = GetParam();
  braking->transform().SetRotation(engine::AngleAxis(c.linePitch, engine::kRight));
  CarMovement& car = bed.Spawn({0, 0.05f, 0}, 0, "Car");
  // The pitch is applied first, about the car's own x, and the yaw then turns the tilted car about
  // the world's up axis.
  car.transform().SetRotation(engine::AngleAxis(c.carYaw, engine::kUp) *
                              engine::AngleAxis(c.carPitch, engine::kRight));
  // No frame runs between the spawn and the check, so the ground orientation is matched to the car
  // by hand.
  car.groundTransform->SetRotation(car.transform().rotation());
  EXPECT_NEAR(braking->BrakingAmount(car), c.amount, 1e-4f);
}

// With 0.4 as the straight amount, 45 degrees is half-way to 90 and adds half of the remaining
// 0.6, giving 0.7. The side does not matter, so -45 gives the same, and 180 stays at 1.
INSTANTIATE_TEST_SUITE_P(
    Headings, FinishBrakingHeadingTest,
    ::testing::Values(HeadingCase{"Straight", 0, 0, 0, kBrakePercent},
                      HeadingCase{"Half", 45, 0, 0, kBrakePercent + (1 - kBrakePercent) * 0.5f},
                      HeadingCase{"Across", 90, 0, 0, 1},
                      HeadingCase{"Backwards", 180, 0, 0, 1},
                      HeadingCase{"OtherSide", -45, 0, 0, kBrakePercent + (1 - kBrakePercent) * 0.5f},
                      // On a slope the line's forward is taken in the car's ground plane.
                      HeadingCase{"StraightUpASlope", 0, -10, 0, kBrakePercent},
                      HeadingCase{"StraightThroughATiltedLine", 0, 0, 20, kBrakePercent}),
    [](const ::testing::TestParamInfo<HeadingCase>& info) { return std::string(info.param.name); });

struct SpeedCase {
  const char* name;
  float speed;
  bool braked;
};

class FinishBrakingSpeedTest : public FinishBrakingTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(FinishBrakingSpeedTest, CarsAreBrakedOnlyAboveTheFinalSpeed) {
  CarMovement& player = bed.SpawnPlayer({0, 0.05f, 0});
  // Turned across the line so that its amount is 1 against the player's 0.4; swapped sides would
  // fail the checks below.
  CarMovement& opponent = bed.Spawn({5, 0.05f, 0}, 90, "OpponentCar");
  bed.race().opponentCar = opponent;
  bed.Frame();  // the braking subscribes to the timer
  bed.timer().OnRaceEnd.Raise();
  bed.timer().OnOpponentRaceEnd.Raise();
  // An assertion, since both optionals are dereferenced next.
  ASSERT_TRUE(braking->playerBraking && braking->opponentBraking);
  EXPECT_NEAR(*braking->playerBraking, kBrakePercent, 1e-4f);
  EXPECT_NEAR(*braking->opponentBraking, 1, 1e-4f);
  for (CarMovement* car : {&player, &opponent}) {
    car->speed = GetParam().speed;
    // Emptied so that a value found after the step can only come from that step.
    car->overrideBraking.reset();
  }
  braking->FixedUpdate();
  EXPECT_EQ(player.overrideBraking.has_value(), GetParam().braked);
  EXPECT_EQ(opponent.overrideBraking.has_value(), GetParam().braked);
  if (GetParam().braked) {
    EXPECT_FLOAT_EQ(*player.overrideBraking, *braking->playerBraking);
    EXPECT_FLOAT_EQ(*opponent.overrideBraking, *braking->opponentBraking);
  }
}

// The speed counts by magnitude, so -30 brakes like 30, and the limit is strict: exactly 8 is not
// braked.
INSTANTIATE_TEST_SUITE_P(
    Speeds, FinishBrakingSpeedTest,
    ::testing::Values(SpeedCase{"Fast", 30, true}, SpeedCase{"FastInReverse", -30, true},
                      SpeedCase{"AtTheFinalSpeed", kFinalSpeed, false}, SpeedCase{"Coasting", 3, false}),
    [](const ::testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

TEST_F(FinishBrakingTest, TheStartClearsBothAmountsAndOnlyTheFinishedSideIsBraked) {
  CarMovement& player = bed.SpawnPlayer({0, 0.05f, 0});
  CarMovement& opponent = bed.Spawn({5, 0.05f, 0}, 0, "OpponentCar");
  bed.race().opponentCar = opponent;
  bed.Frame();
  bed.timer().OnRaceEnd.Raise();
  // Both cars are well above the final speed, so only the missing finish can keep the opponent
  // unbraked.
  player.speed = opponent.speed = 30;
  braking->FixedUpdate();
  EXPECT_TRUE(player.overrideBraking.has_value());
  EXPECT_FALSE(opponent.overrideBraking.has_value()) << "the opponent has not finished";
  bed.timer().OnRaceStart.Raise();
  EXPECT_FALSE(braking->playerBraking || braking->opponentBraking);
  // Removes the value written before the restart, which would otherwise hide whether the next step
  // writes a new one.
  player.overrideBraking.reset();
  braking->FixedUpdate();
  EXPECT_FALSE(player.overrideBraking.has_value());
}

}  // namespace
}  // namespace kolvex::testing_vehicle
