// The tilt-rig twin: no suspension height until its body has settled, then the rise above its
// settled height; its suspension rotation.

#include "vehicle/tilt_car.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/car_movement.h"

namespace kolvex::testing_vehicle {
namespace {

TEST(TiltCarTest, ItReportsNoHeightUntilSettledThenItsRiseAboveTheSettledHeight) {
  CarTestBed bed;
  FlatGround();
  CarMovement& real = bed.SpawnPlayer({0, 0.05f, 0});
  CarMovement& twin = bed.Spawn({20, 1.0f, 0}, 0, "OffroadCar");
  twin.SetupForTilting(real);
  TiltCar& tilt = twin.gameObject().AddComponent<TiltCar>();
  tilt.realCar = real;
  tilt.groundHeight = 0;
  engine::LogCapture log;
  bed.Frame();
  EXPECT_EQ(tilt.movement.get(), &twin);
  EXPECT_EQ(tilt.heightTolerance, real.carStatsCommon->tiltCarHeightTolerance);
  EXPECT_EQ(tilt.stabilizationTimeSpan, real.carStatsCommon->tiltCarStabilizationTimeSpan);
  EXPECT_EQ(tilt.GetSuspensionHeight(), 0) << "still dropping onto its springs";
  ASSERT_TRUE(bed.RunUntil([&] { return tilt.stabilized; }, 10));
  EXPECT_TRUE(log.Contains("Stabilized at "));
  EXPECT_NEAR(tilt.GetSuspensionHeight(), 0, tilt.heightTolerance * 2);
  const float settled = tilt.stabilizedHeight;
  twin.SetEnabled(false);
  twin.transform().SetPosition(twin.transform().position() + engine::Vector3(0, 0.2f, 0));
  EXPECT_NEAR(tilt.GetSuspensionHeight(), twin.transform().position().y - settled, 1e-5f);
  EXPECT_GT(tilt.GetSuspensionHeight(), 0.1f);
  // Standing level, the ground frame's up is world up.
  EXPECT_LT(engine::Angle(tilt.GetSuspensionRotation(), engine::Identity()), 2.0f);
}

}  // namespace
}  // namespace kolvex::testing_vehicle
