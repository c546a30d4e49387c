// The figures the car's tuning promises (docs/tuning.md), on a long flat test ground: 0 to
// 100 km/h on asphalt in 4-7 s, a top speed near 200 km/h, and sliding on dirt where asphalt
// grips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/vehicle/support/car_test_bed.h"
#include "tests/vehicle/support/test_track.h"

namespace kolvex::testing_vehicle {
namespace {

TEST(CarTuningTargets, ZeroToHundredOnAsphaltTakesFourToSevenSeconds) {
  CarTestBed bed;
  FlatGround();
  CarMovement& car = bed.SpawnPlayer({kAsphaltLaneX, 0.05f, 0});
  bed.StartRaceAndLaunch(car);
  ASSERT_TRUE(bed.RunUntil([&] { return Kmh(car.speed) >= 100; }, 10.0f));
  EXPECT_GE(bed.timer().currentTime, 4.0f);
  EXPECT_LE(bed.timer().currentTime, 7.0f);
}

TEST(CarTuningTargets, TopSpeedOnAsphaltIsNearTwoHundred) {
  CarTestBed bed;
  FlatGround();
  CarMovement& car = bed.SpawnPlayer({kAsphaltLaneX, 0.05f, 0});
  bed.StartRaceAndLaunch(car);
  bed.Run(45.0f);
  const float before = Kmh(car.speed);
  bed.Run(5.0f);
  const float after = Kmh(car.speed);
  EXPECT_GT(after, 185.0f);
  EXPECT_LT(after, 215.0f);
  // It has levelled off.
  EXPECT_LT(after - before, 3.0f);
}

TEST(CarTuningTargets, OnDirtTheSameSteeringSlidesWhereAsphaltGrips) {
  auto lateral = [](float x) {
    CarTestBed local;
    FlatGround();
    CarMovement& car = local.SpawnPlayer({x, 0.05f, 0});
    local.StartRaceAndLaunch(car);
    local.RunUntil([&] { return car.speed > 20.0f; }, 15.0f);
    local.Hold(true, false, 1.0f);
    float peak = 0;
    for (int i = 0; i < 75; ++i) {
      local.Frame();
      peak = std::max(peak, std::abs(car.lateralSpeed));
    }
    return peak;
  };
  const float asphalt = lateral(kAsphaltLaneX);
  const float dirt = lateral(kDirtLaneX);
  EXPECT_GT(dirt, 2.0f);
  EXPECT_GT(dirt, 2.0f * asphalt);
}

}  // namespace
}  // namespace kolvex::testing_vehicle
