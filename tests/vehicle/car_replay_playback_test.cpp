// A car posed from a recorded run by the race clock, and its hand-over to physics when the run is
// exhausted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/log.h"
#include "engine/math.h"
#include "engine/transform.h"
#include "vehicle/wheel.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "tests/vehicle/support/test_track.h"

namespace kolvex::testing_vehicle {
namespace {

using engine::Vector3;

ReplayPoint Sample(float time, const Vector3& position, float yaw, bool forward = true) {
  ReplayPoint p;
  p.time = time;
  p.position = position;
  p.rotation = engine::AngleAxis(yaw, engine::kUp);
  p.steerAngle = yaw * 0.1f;
  p.forward = forward;
  p.right = yaw > 0;
  return p;
}

// A run along +z: 10 m in the first second, 15 m in the next, then 20 m in the last.
std::shared_ptr<Replay> AlongZ(float raceTime) {
  auto run = std::make_shared<Replay>();
  run->points = {Sample(0, {0, 0, 0}, 0), Sample(1, {0, 0, 10}, 20), Sample(2, {0, 0, 25}, 30, false),
                 Sample(3, {0, 0, 45}, 30)};
  run->time = raceTime;
  run->finished = true;
  return run;
}

class CarReplayPlaybackTest : public ::testing::Test {
 protected:
  CarReplayPlaybackTest() {
    FlatGround();
    car = &bed.Spawn({0, 0.05f, 0}, 0, "OpponentCar");
    run = AlongZ(3.0f);
    car->SetupForReplay(run, false);
  }
  CarTestBed bed;
  CarMovement* car = nullptr;
  std::shared_ptr<Replay> run;
};

TEST_F(CarReplayPlaybackTest, BeforeTheStartTheCarStandsAtTheFirstSample) {
  EXPECT_TRUE(car->body->isKinematic());
  EXPECT_FALSE(car->isPlayerControlled);
  bed.timer().Reset(2.0f);
  bed.Run(1.0f);
  EXPECT_EQ(car->transform().position(), run->points[0].position);
  EXPECT_EQ(car->replayPointer, 0);
}

TEST_F(CarReplayPlaybackTest, BetweenTwoSamplesItIsAtTheirInterpolation) {
  bed.StartRace(1.0f);
  bed.RunUntil([&] { return bed.timer().currentTime >= 1.5f; }, 3.0f);
  const float t = bed.timer().currentTime;
  const ReplayPoint& p = run->points[1];
  const ReplayPoint& q = run->points[2];
  const float u = (t - p.time) / (q.time - p.time);
  EXPECT_EQ(car->replayPointer, 1);
  const Vector3 expected = p.position + (q.position - p.position) * u;
  EXPECT_NEAR(engine::Distance(car->transform().position(), expected), 0.0f, 1e-4f);
  EXPECT_LT(engine::Angle(car->transform().rotation(), engine::Slerp(p.rotation, q.rotation, u)), 0.01f);
  EXPECT_NEAR(car->steerAngle, p.steerAngle + (q.steerAngle - p.steerAngle) * u, 1e-4f);
  // The pair's velocity, not the interpolated motion's.
  EXPECT_NEAR(engine::Distance(car->velocity, {0, 0, 15}), 0.0f, 1e-4f);
  EXPECT_NEAR(car->speed, engine::Dot(car->velocity, car->groundTransform->forward()), 1e-3f);
  EXPECT_GT(car->speed, 10.0f);
  EXPECT_TRUE(car->accelerating);
  // The input of the sample at the pointer: throttle and steering right.
  EXPECT_TRUE(car->input.forward);
  EXPECT_EQ(car->input.steer, 1.0f);
}

// The turn rate is the pair's around the clock: it changes when the playback moves on to the next
// pair, and a run set up again (here after its samples changed) gives its own.
TEST_F(CarReplayPlaybackTest, TheTurnRateIsThatOfThePairAroundTheClock) {
  struct Case {
    float time;
    int pointer;
    float yawRate;  // degrees per second
  };
  bed.StartRace(1.0f);
  for (const Case c : {Case{0.5f, 0, 20}, Case{1.5f, 1, 10}, Case{2.5f, 2, 0}}) {
    SCOPED_TRACE(c.time);
    ASSERT_TRUE(bed.RunUntil([&] { return bed.timer().currentTime >= c.time; }, 3.0f));
    EXPECT_EQ(car->replayPointer, c.pointer);
    EXPECT_NEAR(car->angularVelocity.y, c.yawRate * engine::kDeg2Rad, 1e-3f);
  }
  auto playAtTheSecondPair = [&] {
    car->replayPointer = 1;
    bed.timer().currentTime = 1.5f;
    car->PlayReplay();
    ASSERT_EQ(car->replayPointer, 1);
  };
  playAtTheSecondPair();
  EXPECT_NEAR(car->angularVelocity.y, 10 * engine::kDeg2Rad, 1e-3f);
  run->points[2].rotation = engine::AngleAxis(50, engine::kUp);  // the second pair: 20 to 50
  car->SetupForReplay(run, false);
  playAtTheSecondPair();
  EXPECT_NEAR(car->angularVelocity.y, 30 * engine::kDeg2Rad, 1e-3f);
}

// Each sample's angles are worked out once while the playback walks the run in order; a pointer
// that goes back or skips a pair still gets the rate of the pair it lands on.
TEST_F(CarReplayPlaybackTest, TheTurnRateFollowsThePointerBackAndOverPairs) {
  struct Case {
    int pointer;
    float yawRate;  // degrees per second
  };
  bed.StartRace(1.0f);
  for (const Case c : {Case{0, 20}, Case{2, 0}, Case{1, 10}, Case{2, 0}, Case{0, 20}, Case{1, 10}}) {
    SCOPED_TRACE(c.pointer);
    car->replayPointer = c.pointer;
    bed.timer().currentTime = static_cast<float>(c.pointer) + 0.5f;
    car->PlayReplay();
    ASSERT_EQ(car->replayPointer, c.pointer);
    EXPECT_NEAR(car->angularVelocity.y, c.yawRate * engine::kDeg2Rad, 1e-3f);
  }
}

TEST_F(CarReplayPlaybackTest, AClockJumpOverSeveralSamplesStopsAtTheLastPair) {
  bed.StartRace(1.0f);
  bed.app().Frame(0.3f);  // frames may be long; the clock still moves at most 1/3 s per frame
  bed.app().Frame(0.3f);
  bed.app().Frame(0.3f);
  bed.app().Frame(0.3f);
  EXPECT_EQ(car->replayPointer, 1);
  for (int i = 0; i < 6; ++i) bed.app().Frame(0.3f);
  EXPECT_LE(car->replayPointer, static_cast<int>(run->points.size()) - 2);
}

TEST_F(CarReplayPlaybackTest, AtTheRecordedTimeTheCarIsHandedToPhysicsWithTheLastVelocity) {
  bed.StartRace(1.0f);
  ASSERT_TRUE(bed.RunUntil([&] { return !car->replay; }, 5.0f));
  EXPECT_GE(bed.timer().currentTime, run->time);
  EXPECT_FALSE(car->body->isKinematic());
  EXPECT_FALSE(car->isPlayerControlled);
  const Vector3 last = (run->points[3].position - run->points[2].position) / 1.0f;
  EXPECT_NEAR(engine::Distance(car->body->velocity(), last), 0.0f, 1e-3f);
  // It coasts on with no input.
  const float z = car->transform().position().z;
  bed.Run(1.0f);
  EXPECT_FALSE(car->input.forward);
  EXPECT_GT(car->transform().position().z, z + 10);
  EXPECT_LT(car->speed, 20.0f);
}

TEST_F(CarReplayPlaybackTest, ARunThatEndsBeforeItsRaceTimeWaitsAtItsLastSample) {
  auto shortRun = AlongZ(10.0f);  // the samples stop at 3 s, the race time is 10 s
  CarMovement& other = bed.Spawn({10, 0.05f, 0}, 0, "Ghost");
  other.SetupForReplay(shortRun, false);
  bed.StartRace(1.0f);
  bed.RunUntil([&] { return bed.timer().currentTime >= 3.5f; }, 6.0f);
  // u has passed 1: handed over at once, with the last pair's velocity.
  EXPECT_FALSE(other.replay);
  EXPECT_GT(other.body->velocity().z, 15.0f);
}

// In the window frames come more often than physics steps, so a replayed car is posed in frames
// with no step; its visible wheels stay where they stand on the car, under their arches, in every
// frame.
TEST(CarReplayWheels, TheVisibleWheelsStayOnTheCarInFramesWithoutAStep) {
  CarTestBed bed(1.0f / 60.0f);
  FlatGround();
  CarMovement* car = &bed.Spawn({0, 0.05f, 0}, 0, "OpponentCar");
  std::shared_ptr<Replay> run = AlongZ(3.0f);
  car->SetupForReplay(run, false);
  bed.timer().Reset(0.0f);
  Wheel* wheels[] = {car->wheelFL.get(), car->wheelFR.get(), car->wheelRL.get(), car->wheelRR.get()};
  float worst = 0;
  int frames = 0;
  while (bed.timer().currentTime < 2.8f && frames < 400) {
    bed.Frame();
    ++frames;
    for (Wheel* wheel : wheels) {
      ASSERT_TRUE(wheel && wheel->collider);
      // Along the car's length and across it: the suspension moves the wheel only up and down.
      const Vector3 onCar = car->transform().InverseTransformPoint(wheel->transform().position());
      const Vector3 mount = wheel->collider->transform().localPosition();
      worst = std::max(worst, std::hypot(onCar.x - mount.x, onCar.z - mount.z));
    }
  }
  EXPECT_GT(bed.timer().currentTime, 2.5f);  // it drove up to 20 m/s
  EXPECT_GT(car->transform().position().z, 30.0f);
  EXPECT_LT(worst, 0.01f) << "a wheel left its mount by " << worst << " m";
}

TEST(CarReplaySetup, ARunWithFewerThanTwoSamplesIsRefused) {
  CarTestBed bed;
  FlatGround();
  CarMovement& car = bed.Spawn({0, 0.05f, 0}, 0, "OpponentCar");
  auto one = std::make_shared<Replay>();
  one->points = {Sample(0, {0, 0, 0}, 0)};
  engine::LogCapture log;
  car.SetupForReplay(one, false);
  EXPECT_FALSE(car.replay);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "at least two samples"));
  bed.Run(0.5f);  // and nothing breaks
}

}  // namespace
}  // namespace kolvex::testing_vehicle

namespace kolvex::testing_vehicle {
namespace {

TEST(CarReplaySetup, UnplayableRunsAreRefusedAsNoRun) {
  struct Case {
    const char* what;
    std::function<void(Replay&)> spoil;
    const char* logged;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"time goes down", [](Replay& r) { r.points[2].time = 0.5f; }, "sample times go down at sample 2"},
      {"position not finite", [nan](Replay& r) { r.points[1].position.y = nan; }, "sample 1"},
      {"rotation not finite",
       [](Replay& r) { r.points[3].rotation.w = std::numeric_limits<float>::infinity(); }, "sample 3"},
      {"race time not finite", [nan](Replay& r) { r.time = nan; }, "race time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CarTestBed bed;
    FlatGround();
    CarMovement& car = bed.Spawn({0, 0.05f, 0}, 0, "OpponentCar");
    auto run = AlongZ(3.0f);
    c.spoil(*run);
    engine::LogCapture log;
    car.SetupForReplay(run, false);
    EXPECT_FALSE(car.replay);
    EXPECT_FALSE(car.body->isKinematic()) << "nothing of the replay set-up happened";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.logged)) << log.Text();
  }
  // Equal neighbouring times are legal (the recorder adds samples at events).
  CarTestBed bed;
  FlatGround();
  CarMovement& car = bed.Spawn({0, 0.05f, 0}, 0, "OpponentCar");
  auto run = AlongZ(3.0f);
  run->points.insert(run->points.begin() + 2, run->points[1]);
  car.SetupForReplay(run, false);
  EXPECT_TRUE(car.replay);
}

TEST(CarReplayPlayback, EqualSampleTimesGiveZeroVelocity) {
  CarTestBed bed;
  FlatGround();
  CarMovement& car = bed.Spawn({0, 0.05f, 0}, 0, "OpponentCar");
  auto run = std::make_shared<Replay>();
  run->points = {Sample(0, {0, 0, 0}, 0), Sample(1, {0, 0, 10}, 10), Sample(1, {0, 0, 12}, 40),
                 Sample(3, {0, 0, 40}, 40)};
  run->time = 3;
  car.SetupForReplay(run, false);
  bed.StartRace(0.0f);
  bed.RunUntil([&] { return bed.timer().currentTime >= 1.0f; }, 2.0f);
  // The clock exactly on the pair of equal times (a frame rarely lands there by itself).
  car.replayPointer = 1;
  bed.timer().currentTime = 1.0f;
  car.PlayReplay();
  EXPECT_EQ(car.replayPointer, 1);
  EXPECT_EQ(car.velocity, engine::kZero);
  EXPECT_EQ(car.angularVelocity, engine::kZero);
}

TEST(CarReplayPlayback, TheHandOverTurnsTheShortWayRoundAcrossHalfATurn) {
  CarTestBed bed;
  FlatGround();
  CarMovement& car = bed.Spawn({0, 0.05f, 0}, 0, "OpponentCar");
  auto run = std::make_shared<Replay>();
  // Yaw 179 then -179 degrees a tenth of a second apart: +2 degrees, +20 degrees per second.
  run->points = {Sample(0, {0, 0, 0}, 179), Sample(0.1f, {0, 0, -2}, -179)};
  run->time = 0.1f;
  car.SetupForReplay(run, false);
  bed.StartRace(1.0f);
  ASSERT_TRUE(bed.RunUntil([&] { return !car.replay; }, 2.0f));
  EXPECT_NEAR(car.angularVelocity.y, 20.0f * engine::kDeg2Rad, 1e-3f);
  EXPECT_LT(std::abs(car.body->angularVelocity().y), 1.0f) << "no spin after the hand-over";
}

}  // namespace
}  // namespace kolvex::testing_vehicle
