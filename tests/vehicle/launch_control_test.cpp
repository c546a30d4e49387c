// The start from standstill: first gear and held revs during the countdown, the reaction time,
// and the three kinds of launch (early, in the green-light frame, late).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "tests/vehicle/support/race_track.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/gearbox.h"
#include "vehicle/launch_control.h"

namespace kolvex::testing_vehicle {
namespace {

class LaunchControlTest : public ::testing::Test {
 protected:
  LaunchControlTest() : track(BuildRaceTrack(FlatTrackFile())) {
    car = &bed.SpawnPlayer(track.MarkerPosition("StartPosition1"));
    launch = car->launchControl.get();
    gearbox = car->gearbox.get();
    subscription = launch->OnLaunch.Subscribe([this](float r) { reactions.push_back(r); });
    bed.Frame();  // set-up: the surface under the car is found before the first frame
  }
  // Runs the countdown until `left` seconds remain before the green light (0: the next frame
  // gives it).
  void RunToGreen(float countdown = 3.0f, float left = 0) {
    bed.timer().Reset(countdown);
    bed.RunUntil([this, left] { return bed.timer().countdown - bed.dt() <= left; }, countdown + 1);
  }
  const CarStatsCommon& common() const { return *bed.assets().carStatsCommon; }

  CarTestBed bed;
  RaceTrack track;
  CarMovement* car = nullptr;
  LaunchControl* launch = nullptr;
  Gearbox* gearbox = nullptr;
  std::vector<float> reactions;
  engine::Subscription subscription;
};

TEST_F(LaunchControlTest, DuringTheCountdownItEngagesFirstGearAndHoldsThePerfectRevs) {
  // Asphalt (grip 1) asks for the top of the perfect-launch range.
  EXPECT_FLOAT_EQ(launch->perfectLaunchRpm, common().perfectLaunchMaxRpm);
  const float x = (launch->perfectLaunchRpm - common().idleRPM) / common().inGearRevIncreaseSpeed +
                  bed.assets().gameplaySettings->launchRevHoldTime;
  bed.timer().Reset(3.0f);
  ASSERT_TRUE(bed.RunUntil([&] { return launch->active; }, 3.0f));
  // Activated about x seconds before the green light (the countdown step and the timer each
  // land on a frame).
  EXPECT_NEAR(-bed.timer().currentTime, x, 2 * bed.dt() + 1e-3f);
  bed.RunUntil([&] { return bed.timer().countdown - bed.dt() <= 0; }, 3.0f);
  EXPECT_EQ(gearbox->currentGear, 1);
  EXPECT_TRUE(launch->firstGearEngaged);
  EXPECT_EQ(gearbox->clutch, 0.0f);
  EXPECT_FLOAT_EQ(gearbox->currentRpm, launch->perfectLaunchRpm);
  EXPECT_TRUE(reactions.empty());
}

TEST_F(LaunchControlTest, ACountdownShorterThanTheRevUpLeavesItInactiveInNeutral) {
  bed.timer().Reset(1.0f);
  bed.RunUntil([&] { return bed.timer().raceStarted; }, 2.0f);
  bed.Run(0.5f);
  EXPECT_FALSE(launch->active);
  EXPECT_EQ(gearbox->currentGear, 0);
}

TEST_F(LaunchControlTest, ThrottleHeldThroughTheGreenLightIsAnEarlyStartWithWheelspin) {
  RunToGreen(3.0f, 0.5f);
  bed.Hold(true);  // the revs climb toward the limit before the start
  bed.RunUntil([&] { return bed.timer().raceStarted; }, 1.0f);
  ASSERT_EQ(reactions.size(), 1u);
  EXPECT_LE(reactions[0], 0.0f);
  EXPECT_NEAR(reactions[0], -0.5f, bed.dt() + 1e-3f);
  EXPECT_TRUE(launch->launchStarted);
  EXPECT_TRUE(launch->earlyStart);
  EXPECT_GT(launch->startRpm, launch->perfectLaunchRpm);
  EXPECT_GT(launch->endRpm, 0.0f);
  // The launch runs with the wheels spinning, the grip cut and the revs held where they were.
  bed.Frame();
  ASSERT_FALSE(launch->launchDone);
  EXPECT_EQ(car->tractionFromLaunchControl, 0.0f);
  EXPECT_EQ(car->gripMultiplier, common().launchWheelspinGripMultiplier);
  EXPECT_EQ(car->powerMultiplier, common().imperfectLaunchPowerMultiplier);
  EXPECT_FLOAT_EQ(gearbox->targetRpm, launch->startRpm);
  bed.Frame();
  EXPECT_FLOAT_EQ(car->wheelspin, 1.0f);
  ASSERT_TRUE(bed.RunUntil([&] { return launch->launchDone; }, 10.0f));
  EXPECT_GE(gearbox->WheelsRpm(), launch->endRpm);
}

TEST_F(LaunchControlTest, APressInTheGreenLightFrameIsPerfectAndEndsTheLaunchAtOnce) {
  RunToGreen();
  bool done = false;
  auto sub = launch->OnLaunchDone.Subscribe([&] { done = true; });
  bed.Hold(true);
  bed.Frame();
  ASSERT_TRUE(bed.timer().raceStarted);
  ASSERT_EQ(reactions.size(), 1u);
  EXPECT_EQ(reactions[0], 0.0f);
  EXPECT_FALSE(launch->earlyStart);
  EXPECT_EQ(launch->startRpm, launch->perfectLaunchRpm);
  EXPECT_EQ(launch->endRpm, 0.0f);
  EXPECT_TRUE(launch->launchDone);
  EXPECT_TRUE(done);
  // No more overrides: the gearbox and the car run on their own from here.
  bed.Run(2.0f);
  EXPECT_EQ(car->powerMultiplier, 1.0f);
  EXPECT_GT(car->speed, 5.0f);
}

TEST_F(LaunchControlTest, APressAFewTenthsLateLaunchesBelowThePerfectRevs) {
  RunToGreen();
  bed.Frame();  // the green light, throttle up
  ASSERT_TRUE(bed.timer().raceStarted);
  bed.Run(0.28f);
  bed.Hold(true);
  bed.Frame();
  ASSERT_EQ(reactions.size(), 1u);
  EXPECT_NEAR(reactions[0], 0.3f, 1e-3f);
  EXPECT_FALSE(launch->earlyStart);
  EXPECT_LT(launch->startRpm, launch->perfectLaunchRpm);
  // The shortfall against the undershoot window sets how long the power stays reduced.
  const GameplaySettings& gs = *bed.assets().gameplaySettings;
  const float window = gs.GetRpmUndershoot(car->carStats->acceleration);
  const float expected = common().launchMaxEndRmp *
                         std::min(1.0f, (launch->perfectLaunchRpm - launch->startRpm) / window);
  EXPECT_NEAR(launch->endRpm, expected, 1.0f);
  EXPECT_GT(launch->endRpm, 0.0f);
  EXPECT_FALSE(launch->launchDone);
  bed.Frame();
  EXPECT_EQ(car->powerMultiplier, common().imperfectLaunchPowerMultiplier);
  EXPECT_EQ(car->tractionFromLaunchControl, 1.0f);  // no wheelspin when not early
  ASSERT_TRUE(bed.RunUntil([&] { return launch->launchDone; }, 10.0f));
  EXPECT_GE(gearbox->WheelsRpm(), launch->endRpm);
}

TEST_F(LaunchControlTest, ReleasingTheThrottleMidLaunchStartsANewLaunchAtTheNextPress) {
  RunToGreen();
  bed.Frame();
  bed.Run(0.3f);
  bed.Hold(true);
  bed.Frame();
  const float firstStart = launch->startRpm;
  ASSERT_TRUE(launch->launchStarted);
  bed.Release();
  bed.Frame();
  EXPECT_FALSE(launch->launchStarted);
  bed.Run(0.2f);
  bed.Hold(true);
  bed.Frame();
  EXPECT_TRUE(launch->launchStarted);
  EXPECT_EQ(reactions.size(), 2u);  // each new press reports its time
  EXPECT_LT(launch->startRpm, firstStart);  // the revs kept falling meanwhile
}

TEST_F(LaunchControlTest, TheEndOfTheRaceEndsALaunchInProgress) {
  RunToGreen();
  bed.Frame();
  bed.Run(0.3f);
  bed.Hold(true);
  bed.Frame();
  ASSERT_FALSE(launch->launchDone);
  bed.timer().OnRaceEnd.Raise();
  EXPECT_TRUE(launch->launchDone);
  bed.Frame();
  EXPECT_EQ(car->powerMultiplier, 1.0f);
}

TEST_F(LaunchControlTest, RevsExactlyAtThePerfectValueNeedNoRecoveryEvenWithNoWindow) {
  auto settings = std::make_shared<GameplaySettings>(*bed.assets().gameplaySettings);
  settings->rpmUndershootMin = settings->rpmUndershootMax = 0;
  settings->rpmOvershootMin = settings->rpmOvershootMax = 0;
  launch->gameplaySettings = settings;
  gearbox->currentRpm = launch->perfectLaunchRpm;
  launch->earlyStart = false;
  EXPECT_EQ(launch->ComputeEndRpm(), 0.0f);
  // Off the perfect value with no window at all: the longest recovery.
  gearbox->currentRpm = launch->perfectLaunchRpm - 10;
  EXPECT_EQ(launch->ComputeEndRpm(), common().launchMaxEndRmp);
}

TEST(LaunchControlSetup, NoGroundUnderTheCarStopsTheSetUpWithAnError) {
  CarTestBed bed;
  engine::LogCapture log;
  CarMovement& car = bed.SpawnPlayer({0, 20, 0});  // nothing below at all
  bed.Frame();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "No ground underneath the car?"));
  EXPECT_EQ(car.launchControl->perfectLaunchRpm, 0.0f);
  // Not subscribed: a countdown never activates it.
  bed.timer().Reset(3.0f);
  bed.Run(4.0f);
  EXPECT_FALSE(car.launchControl->active);
}

TEST(LaunchControlSetup, DirtAsksForLowerLaunchRevsThanAsphalt) {
  CarTestBed bed;
  FlatGround();
  CarMovement& asphalt = bed.SpawnPlayer({kAsphaltLaneX, 0.05f, 0});
  CarMovement& dirt = bed.Spawn({kDirtLaneX, 0.05f, 0}, 0, "DirtCar");
  bed.Frame();
  const CarStatsCommon& c = *bed.assets().carStatsCommon;
  const float dirtGrip = bed.assets().surfaces->GetSurface(engine::PhysicMaterial::Named("Dirt")).grip;
  EXPECT_FLOAT_EQ(asphalt.launchControl->perfectLaunchRpm, c.perfectLaunchMaxRpm);
  EXPECT_FLOAT_EQ(dirt.launchControl->perfectLaunchRpm,
                  c.perfectLaunchMinRpm + (c.perfectLaunchMaxRpm - c.perfectLaunchMinRpm) * dirtGrip);
}

}  // namespace
}  // namespace kolvex::testing_vehicle
