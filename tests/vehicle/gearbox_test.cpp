// The gearbox on its own: ratios and speeds, the valid gears of a speed, the drive force it lets
// through, one-frame overrides, the clutch band, the rev event and the end of a shift.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "race/race_timer.h"
#include "vehicle/car_movement.h"
#include "vehicle/gearbox.h"

namespace kolvex {
namespace {

class GearboxTest : public ::testing::Test {
 protected:
  GearboxTest() {
    common = std::make_shared<CarStatsCommon>(CarStatsCommon::Load());
    engine::GameObject& o = engine::GameObject::Create("Car");
    car = &o.AddComponent<CarMovement>();
    box = &o.AddComponent<Gearbox>();
    box->carMovement = *car;
    box->carStatsCommon = common;
    timer = &engine::GameObject::Create("Timer").AddComponent<RaceTimer>();
    app.Frame(0.02f);
    timer->raceStarted = timer->inProgress = true;
    car->grounded = true;
  }

  engine::Application app;
  std::shared_ptr<CarStatsCommon> common;
  CarMovement* car = nullptr;
  Gearbox* box = nullptr;
  RaceTimer* timer = nullptr;
};

TEST_F(GearboxTest, RatiosAndSpeedsFollowTheTable) {
  const auto& g = common->gearRatios;
  const int n = static_cast<int>(g.size());
  ASSERT_GE(n, 2);
  EXPECT_FLOAT_EQ(box->rpmPerSpeed, common->finalDriveRatio * 30 / (common->WheelRadius * 3.14159265f));
  EXPECT_FLOAT_EQ(box->GearRatio(-1), -common->reverseGearRatio);
  for (int i = 1; i <= n; ++i) EXPECT_FLOAT_EQ(box->GearRatio(i), g[static_cast<size_t>(i - 1)]);
  // Beyond the table each gear drops by the same ratio.
  EXPECT_FLOAT_EQ(box->GearRatio(n + 2), g.back() * common->nextGearRatioDrop * common->nextGearRatioDrop);
  for (int gear : {1, 3, -1}) {
    const float rpm = Gearbox::RpmFor(gear, 20, *common);
    EXPECT_FLOAT_EQ(rpm, box->RpmAt(gear, 20));
    EXPECT_NEAR(std::abs(Gearbox::SpeedFor(rpm, gear, *common)), 20, 1e-3f);
  }
  box->currentGear = 2;
  EXPECT_FLOAT_EQ(box->RpmAt(2, box->MaxSpeedInGear()), common->maxRPM);
  box->currentGear = 0;
  EXPECT_EQ(box->WheelsRpm(), 0.0f);
}

TEST_F(GearboxTest, ValidGearsAreTheForwardGearsInTheShiftBand) {
  std::vector<int> set;
  box->FindValidGears(0, set);
  EXPECT_EQ(set, std::vector<int>{1});  // nothing in the band at rest: first gear
  box->FindValidGears(-0.5f, set);
  EXPECT_EQ(set, std::vector<int>{-1});
  const int n = static_cast<int>(common->gearRatios.size());
  for (float speed : {10.0f, 25.0f, 40.0f, 200.0f}) {
    box->FindValidGears(speed, set);
    ASSERT_FALSE(set.empty());
    for (int gear : set) {
      EXPECT_GE(gear, 1);
      EXPECT_LE(gear, n);  // never a gear beyond the table
      if (set != std::vector<int>{1}) {
        EXPECT_GE(box->RpmAt(gear, speed), common->downshiftRPM);
        EXPECT_LE(box->RpmAt(gear, speed), common->upshiftRPM);
      }
    }
  }
}

TEST_F(GearboxTest, TheDriveForcePassesOnlyInGearBelowTheGearsTopSpeed) {
  box->clutch = 0.5f;
  box->currentGear = 2;
  EXPECT_FLOAT_EQ(box->GetDriveForce(1000, 10), 500);
  EXPECT_EQ(box->GetDriveForce(1000, box->MaxSpeedInGear()), 0);
  box->currentGear = -1;
  EXPECT_FLOAT_EQ(box->GetDriveForce(1000, -1), -500);
  EXPECT_EQ(box->GetDriveForce(1000, box->MaxSpeedInGear()), 0);  // negative limit
  box->currentGear = 0;
  EXPECT_EQ(box->GetDriveForce(1000, 1), 0);
  box->currentGear = 2;
  box->Shift(3);
  EXPECT_EQ(box->GetDriveForce(1000, 10), 0);
}

TEST_F(GearboxTest, ARequestThatIsNotANumberDrivesNothing) {
  box->currentGear = 2;
  box->clutch = 1;
  for (float request : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(box->GetDriveForce(request, 10), 0.0f);
  }
}

TEST_F(GearboxTest, AnOverrideHoldsForASingleUpdate) {
  box->currentGear = 0;
  box->currentRpm = 2000;
  box->overrideTargetRpm = 5000;
  box->overrideRevIncreaseSpeed = 1000;
  box->UpdateRpm(0.1f);
  EXPECT_FLOAT_EQ(box->targetRpm, 5000);
  EXPECT_FLOAT_EQ(box->currentRpm, 2100);
  EXPECT_FALSE(box->overrideTargetRpm.has_value());
  EXPECT_FALSE(box->overrideRevIncreaseSpeed.has_value());
  // Next frame, no override: neutral without throttle falls toward idle at the free rate.
  box->UpdateRpm(0.1f);
  EXPECT_FLOAT_EQ(box->currentRpm, 2100 - common->freeRevDecreaseSpeed * 0.1f);
}

TEST_F(GearboxTest, AnOpenClutchRevsFreelyAnEngagedOneFollowsTheWheels) {
  box->currentGear = 1;
  car->speed = 5;
  car->input.forward = true;
  const float wheels = box->RpmAt(1, 5);
  box->currentRpm = 3000;
  box->overrideClutch = 0.0f;
  box->UpdateRpm(0.02f);
  // The band is the whole rev range: the target is just the free rise.
  EXPECT_FLOAT_EQ(box->baseTargetRpm, 3000 + common->freeRevIncreaseSpeed * 0.02f);
  box->currentRpm = 3000;
  box->overrideClutch = 1.0f;
  box->UpdateRpm(0.02f);
  const float free = 3000 + common->freeRevIncreaseSpeed * 0.02f;
  const float pull = std::min(1.0f, 0.02f * common->clutchStrength);
  EXPECT_NEAR(box->baseTargetRpm, free + (wheels - free) * pull, 0.5f);
}

TEST_F(GearboxTest, TheRevEventNeedsAGapAndRevsAboveIdle) {
  std::vector<float> gaps;
  auto sub = box->OnInGearRev.Subscribe([&](float gap) { gaps.push_back(gap); });
  box->currentGear = 0;
  car->input.forward = false;
  box->currentRpm = common->idleRPM;  // at idle, the target is idle too
  box->Update();
  EXPECT_TRUE(gaps.empty());
  car->input.forward = true;
  box->currentRpm = 4000;
  box->overrideTargetRpm = 6000;
  box->overrideRevIncreaseSpeed = 100;
  box->Update();
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_NEAR(gaps[0], 6000 - box->currentRpm, 1e-3f);
}

TEST_F(GearboxTest, AShiftTakesItsTimeAndEndsInAGearValidForTheSpeed) {
  std::vector<std::pair<int, int>> ends;
  auto sub = box->OnShiftEnd.Subscribe([&](int from, int to) { ends.push_back({from, to}); });
  const int n = static_cast<int>(common->gearRatios.size());
  box->currentGear = n;
  car->speed = 20;  // too slow for the top gear
  box->lockShifting = true;
  bool done = false;
  box->Shift(n + 1, [&] { done = true; });
  EXPECT_TRUE(box->isShifting);
  app.Frame(common->shiftTime * 0.5f);
  EXPECT_TRUE(box->isShifting);
  EXPECT_FALSE(done);
  app.Frame(common->shiftTime);
  ASSERT_EQ(ends.size(), 1u);
  std::vector<int> valid;
  box->FindValidGears(car->speed, valid);
  // Up from the top gear: the largest gear that suits the speed at the end of the shift.
  EXPECT_EQ(ends[0].second, *std::max_element(valid.begin(), valid.end()));
  EXPECT_TRUE(done);
  EXPECT_EQ(box->clutch, 1.0f);
}

TEST_F(GearboxTest, AForcedShiftFromNeutralIntoFirstLeavesTheClutchOpen) {
  box->currentGear = 0;
  box->clutch = 1;
  box->Shift(1, nullptr, true);
  car->speed = 30;  // first would be far out of its band, but the shift is forced
  app.Frame(common->shiftTime + 0.02f);
  EXPECT_EQ(box->currentGear, 1);
  EXPECT_EQ(box->clutch, 0.0f);
  EXPECT_FALSE(box->clutchReleaseDone);
}

}  // namespace
}  // namespace kolvex
