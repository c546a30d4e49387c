// The figures the car's tuning promises (docs/tuning.md), on a long flat test ground: 0 to
// 100 km/h on asphalt in 4-7 s, a top speed near 200 km/h, and sliding on dirt where asphalt
// grips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/vehicle/support/car_test_bed.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/car_stats.h"

namespace kolvex::testing_vehicle {
namespace {

// Every car of resources/tuning/cars.
std::vector<std::string> Cars() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(CarStatsFolder())) {
    if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
  }
  // A directory iterator gives its entries in no set order, so the sort keeps each parameter index
  // on the same car from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

class CarTuningTargets : public ::testing::TestWithParam<std::string> {};

TEST_P(CarTuningTargets, ZeroToHundredInFourToSevenSecondsAndATopSpeedNearTwoHundred) {
  CarTestBed bed(0.02f, GetParam());
  FlatGround();
  CarMovement& car = bed.SpawnPlayer({kAsphaltLaneX, 0.05f, 0});
  bed.StartRaceAndLaunch(car);
  // The 10 s limit lies past the 7 s target, so a car that is a little slow still gets its time
  // reported by the checks below; only one slower than 10 s stops here.
  ASSERT_TRUE(bed.RunUntil([&] { return Kmh(car.speed) >= 100; }, 10.0f));
  const float zeroToHundred = bed.timer().currentTime;
  EXPECT_GE(zeroToHundred, 4.0f);
  EXPECT_LE(zeroToHundred, 7.0f);
  // Top speed is read twice, 5 s apart. A car at 190 and then 196 km/h is inside the range but
  // still gaining 6, so it fails the last check.
  bed.Run(45.0f);
  const float before = Kmh(car.speed);
  bed.Run(5.0f);
  const float top = Kmh(car.speed);
  EXPECT_GT(top, 185.0f);
  EXPECT_LT(top, 215.0f);
  EXPECT_LT(top - before, 3.0f);  // levelled off
  RecordProperty("zero_to_hundred_s", std::to_string(zeroToHundred));
  RecordProperty("top_speed_kmh", std::to_string(top));
}

// Cars() runs while gtest registers the tests, before any test body has built a CarTestBed.
INSTANTIATE_TEST_SUITE_P(Cars, CarTuningTargets, ::testing::ValuesIn(Cars()));

TEST(CarSurfaces, OnDirtTheSameSteeringSlidesWhereAsphaltGrips) {
  auto lateral = [](float x) {
    // Each call builds its own bed, so the dirt run takes over no speed or slide from the asphalt
    // run.
    CarTestBed local;
    FlatGround();
    CarMovement& car = local.SpawnPlayer({x, 0.05f, 0});
    local.StartRaceAndLaunch(car);
    local.RunUntil([&] { return car.speed > 20.0f; }, 15.0f);
    local.Hold(true, false, 1.0f);
    float peak = 0;
    for (int i = 0; i < 75; ++i) {
      local.Frame();
      // The largest absolute value is kept, so the direction of the slide does not matter and a
      // short one still counts after the car has gripped again.
      peak = std::max(peak, std::abs(car.lateralSpeed));
    }
    return peak;
  };
  const float asphalt = lateral(kAsphaltLaneX);
  const float dirt = lateral(kDirtLaneX);
  EXPECT_GT(dirt, 2.0f);
  // The ratio alone would accept 0.3 on dirt against 0.1 on asphalt; the floor of 2 above rules
  // out such tiny slides.
  EXPECT_GT(dirt, 2.0f * asphalt);
}

}  // namespace
}  // namespace kolvex::testing_vehicle
