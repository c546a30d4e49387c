// The car's smaller pieces: the steering and resistance formulas, the drive force's undefined
// cases, the wheels' contact and pose, the air brake, the tilt rig's torques and the opponent
// overlap.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/transform.h"
#include "race/tutorial_controller.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/air_brake.h"
#include "vehicle/gearbox.h"
#include "vehicle/launch_control.h"
#include "vehicle/wheel.h"

namespace kolvex::testing_vehicle {
namespace {

using engine::Vector3;

TEST(CarFormulas, TheYawLimitAndTheSpeedResistance) {
  EXPECT_TRUE(std::isinf(CarMovement::MaxSteerRotationSpeed(1.0f, 0)));
  const float g = -engine::Physics::gravity().y;
  EXPECT_NEAR(CarMovement::MaxSteerRotationSpeed(1.0f, 20), g * 57.29578f / 20, 1e-3f);
  EXPECT_NEAR(CarMovement::MaxSteerRotationSpeed(0.5f, -20), g * 0.5f * 57.29578f / 20, 1e-3f);
  struct Case {
    float speed, expected;
  };
  for (const Case c : {Case{0, 0}, Case{30, 1 - std::sin(engine::kPi / 4)}, Case{60, 1}, Case{90, 1}}) {
    EXPECT_NEAR(CarMovement::FindAntiAcceleration(60, c.speed), c.expected, 1e-5f) << c.speed;
  }
}

class CarPartsTest : public ::testing::Test {
 protected:
  CarPartsTest() { FlatGround(); }
  CarTestBed bed;
};

TEST_F(CarPartsTest, TheSteeringAngleForAYawRateMatchesItsTurn) {
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, 0});
  bed.Frame();
  const CarStatsCommon& c = *bed.assets().carStatsCommon;
  EXPECT_TRUE(std::isinf(car.TurnRadius(0)));
  EXPECT_GT(car.TurnRadius(10), car.TurnRadius(20));
  float radius = 0;
  EXPECT_EQ(car.SteerAngleForRotationSpeed(0, &radius), 0);
  EXPECT_TRUE(std::isinf(radius));
  // At a standstill the bisection takes 0.01 m/s: any rate asks for the full lock.
  car.speed = 0;
  EXPECT_EQ(car.SteerAngleForRotationSpeed(20, &radius), c.steerAngleMax);
  // At speed the angle found turns the car at about the asked rate.
  car.speed = 20;
  const float rate = 25;  // degrees/s
  const float angle = car.SteerAngleForRotationSpeed(rate, &radius);
  EXPECT_GT(angle, 0);
  EXPECT_LT(angle, c.steerAngleMax);
  const float wanted = 20 * 180 / (rate * engine::kPi);
  EXPECT_NEAR(car.TurnRadius(angle), wanted, wanted * 0.05f);
}

TEST_F(CarPartsTest, AZeroDriveRequestOnASlopeGivesAFiniteForce) {
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, 0});
  bed.StartRaceAndLaunch(car);
  bed.RunUntil([&] { return car.speed > 8; }, 5.0f);
  // Uphill, rolling forward, in gear, but touching the opponent: no power is asked for, so the
  // gravity-to-power ratio is infinite and the scaled drive undefined.
  car.groundTransform->SetRotation(engine::AngleAxis(-10, engine::kRight));
  car.overlappingOpponent = true;
  car.input.forward = true;
  ASSERT_GT(car.gearbox->currentGear, 0);
  car.ComputeDriveForce();
  EXPECT_TRUE(std::isfinite(car.longitudinalForce));
  EXPECT_LE(car.longitudinalForce, 0.0f);  // only the rolling resistance
  EXPECT_TRUE(std::isfinite(car.boostForce));
}

TEST_F(CarPartsTest, AtAStandstillTheThrottleActsThroughTheBrakeTerm) {
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, 0});
  bed.StartRace();
  bed.Frame();
  car.speed = 0;
  car.input = {true, false, 0};
  car.ComputeDriveForce();
  EXPECT_NEAR(car.longitudinalForce, car.body->mass() * car.carStats->deceleration * car.groundedFactor, 1.0f);
  // Before the race is in progress neither pedal does anything, but the boost is still worked out.
  bed.timer().inProgress = false;
  car.powerBoost = 2;
  car.ComputeDriveForce();
  EXPECT_EQ(car.longitudinalForce, 0.0f);
  EXPECT_EQ(car.boostForce, 0.0f);
}

TEST_F(CarPartsTest, WheelsReportTheirContactAndItsSurface) {
  OfftrackStrip("Verge", {-0.8f, 0, 0}, {1.0f, 1, 10});
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, 0});
  bed.Run(1.0f);
  Wheel& left = *car.wheelFL;
  Wheel& right = *car.wheelFR;
  EXPECT_TRUE(left.isOfftrack);
  EXPECT_FALSE(right.isOfftrack);
  EXPECT_TRUE(right.grounded);
  EXPECT_EQ(right.surface, engine::PhysicMaterial::Named("Asphalt"));
  EXPECT_EQ(left.surface, engine::PhysicMaterial::Named("Grass"));
  EXPECT_NEAR(right.groundedPercent, 1.0f, 0.1f);
  EXPECT_NEAR(engine::Dot(right.GroundNormal(), engine::kUp), 1.0f, 1e-4f);
  // At rest the collider gets the tiny motor torque.
  EXPECT_FLOAT_EQ(right.collider->motorTorque(), Wheel::kMotorTorque);
  // Lifted until the left wheels barely touch: no load, still off track; clear of it: never.
  // `reach` is the lowest point of a wheel's probe in the car's frame.
  car.body->SetIsKinematic(true);
  const float reach = bed.assets().carTemplate->wheelPositions[0].y - car.wheelFL->collider->suspensionDistance() -
                      bed.assets().carStatsCommon->WheelRadius;
  car.body->SetRotation(engine::Identity());
  car.body->SetPosition({0, 0.02f - reach - 0.01f, 0});  // the probe's end 1 cm into the strip
  bed.Frame();  // the wheels read the probe of the step before
  bed.Frame();
  EXPECT_TRUE(left.isSurface);
  EXPECT_FALSE(left.grounded);
  EXPECT_TRUE(left.isOfftrack);
  car.body->SetPosition({0, 3, 0});
  bed.Frame();
  bed.Frame();
  EXPECT_FALSE(left.isSurface);
  EXPECT_FALSE(left.isOfftrack);
  EXPECT_EQ(left.surface, nullptr);
  EXPECT_EQ(left.groundedPercent, 0.0f);
}

// The wheel keeps the material it stands on between steps; whenever the material under it changes
// (the ground's own, or another ground piece), the next step reports the new one.
TEST_F(CarPartsTest, AWheelsSurfaceFollowsTheMaterialUnderIt) {
  engine::BoxCollider& pad = GroundBox("Pad", {0, 0.02f, 0}, {10, 1, 10}, "Asphalt");
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, 0});
  bed.Run(0.5f);
  Wheel& wheel = *car.wheelFL;
  ASSERT_TRUE(wheel.grounded);
  EXPECT_EQ(wheel.surface, engine::PhysicMaterial::Named("Asphalt"));
  for (const char* material : {"Grass", "Dirt", "Asphalt", "Grass"}) {
    SCOPED_TRACE(material);
    pad.SetSharedMaterial(engine::PhysicMaterial::Named(material));
    bed.Frame();
    bed.Frame();
    EXPECT_EQ(wheel.surface, engine::PhysicMaterial::Named(material));
  }
  // Off the pad, onto the plate below.
  pad.gameObject().SetActive(false);
  bed.Run(0.5f);
  EXPECT_EQ(wheel.surface, engine::PhysicMaterial::Named("Asphalt"));
  EXPECT_TRUE(wheel.grounded);
}

TEST_F(CarPartsTest, WheelsPoseForSteeringAndStandStillUnderBraking) {
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, 0});
  bed.Run(0.5f);
  Wheel& wheel = *car.wheelFL;
  const engine::Transform& carT = car.transform();
  wheel.Render(engine::kZero, 0);
  EXPECT_NEAR(engine::Angle(wheel.transform().forward(), carT.forward()), 0.0f, 0.01f);
  wheel.Render(engine::kZero, 30);
  EXPECT_NEAR(engine::SignedAngle(carT.forward(), wheel.transform().forward(), carT.up()), 30.0f, 0.05f);
  wheel.Render(engine::kZero, -12);
  EXPECT_NEAR(engine::SignedAngle(carT.forward(), wheel.transform().forward(), carT.up()), -12.0f, 0.05f);
  // Braking with the wheels slipping: the wheel stands still and slips by its ground speed.
  car.braking = true;
  car.accelerating = false;
  car.wheelspin = 0.5f;
  const engine::Quaternion rim = wheel.wheelRenderer->localRotation();
  wheel.Render({0, 0, 12}, 0);
  EXPECT_EQ(wheel.visualSpinSpeed, 0.0f);
  EXPECT_NEAR(wheel.tireSlip(), 12.0f, 1e-3f);
  EXPECT_EQ(wheel.wheelRenderer->localRotation(), rim);
  // Rolling freely it spins at its ground speed.
  car.braking = false;
  car.wheelspin = 0;
  wheel.Render({0, 0, 12}, 0);
  EXPECT_NEAR(wheel.visualSpinSpeed, 12 * 57.29578f / bed.assets().carStatsCommon->WheelRadius, 0.5f);
}

// The lateral speed is worked out when read, from what the last grounded frame kept: a later
// contact or pose does not change it, a frame in the air keeps it, and the slip follows the
// frame's case (the lateral speed only while coasting with wheelspin).
TEST_F(CarPartsTest, AWheelsLateralSpeedAndSlipAreThoseOfItsLastFrames) {
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, 0});
  bed.Run(0.5f);
  Wheel& wheel = *car.wheelFL;
  ASSERT_TRUE(wheel.grounded);
  EXPECT_EQ(wheel.lateralSpeed(), 0.0f) << "nothing rendered yet";
  car.braking = false;
  car.accelerating = false;
  car.wheelspin = 0.5f;
  const Vector3 sideways = car.transform().right() * 3.0f + car.transform().forward() * 12.0f;
  wheel.Render(sideways, 0);
  const float lateral = wheel.lateralSpeed();
  EXPECT_NEAR(lateral, 3.0f, 0.05f);
  EXPECT_EQ(wheel.tireSlip(), lateral);
  EXPECT_NEAR(wheel.speed, 12.0f, 0.05f);

  wheel.groundHit.normal = engine::Normalized(Vector3(1, 1, 0));  // the next step's contact
  wheel.transform().Rotate(Vector3(0, 40, 0));
  EXPECT_EQ(wheel.lateralSpeed(), lateral);

  wheel.grounded = false;
  wheel.Render(sideways * 2.0f, 0);
  EXPECT_EQ(wheel.tireSlip(), 0.0f);
  EXPECT_EQ(wheel.lateralSpeed(), lateral) << "in the air it keeps the last grounded one";

  wheel.grounded = true;
  wheel.groundHit.normal = engine::kUp;
  car.braking = true;
  wheel.Render(sideways, 0);
  EXPECT_NEAR(wheel.tireSlip(), engine::Magnitude(sideways), 0.05f) << "braking: the ground speed";
  EXPECT_NEAR(wheel.lateralSpeed(), 3.0f, 0.05f);
}

// The car reads its body's pose once for its four wheels and hands it to each. A wheel handed a
// pose that no longer holds (the car moved or turned since, or it is another object's) still
// poses itself from the present pose of its parent.
TEST_F(CarPartsTest, AWheelPosesItselfFromThePresentPoseOfItsParent) {
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, 0});
  bed.Run(0.5f);
  Wheel& wheel = *car.wheelFL;
  engine::Transform& carT = car.transform();
  const engine::Transform* parent = wheel.transform().parent();
  ASSERT_NE(parent, nullptr);
  engine::GameObject& other = engine::GameObject::Create("Other");
  other.transform().SetPositionAndRotation({5, 1, -3}, engine::Euler(0, 70, 0));
  struct Case {
    const char* what;
    std::function<Wheel::ParentFrame()> frame;
  };
  const std::vector<Case> cases = {
      {"up to date", [&] { return Wheel::ParentFrame::Of(parent); }},
      {"the car moved since",
       [&] {
         const Wheel::ParentFrame f = Wheel::ParentFrame::Of(parent);
         carT.SetPosition(carT.position() + Vector3(3, 0, -2));
         return f;
       }},
      {"the car turned since",
       [&] {
         const Wheel::ParentFrame f = Wheel::ParentFrame::Of(parent);
         carT.SetRotation(engine::Euler(0, 35, 0) * carT.rotation());
         return f;
       }},
      {"another object's", [&] { return Wheel::ParentFrame::Of(&other.transform()); }},
      {"never worked out", [] { return Wheel::ParentFrame{}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Wheel::ParentFrame frame = c.frame();
    wheel.Render(engine::kZero, 20, frame);
    const Vector3 expected = wheel.collider->GetWorldPosition() + carT.TransformVector(wheel.colliderOffset);
    EXPECT_LT(engine::Distance(wheel.transform().position(), expected), 1e-3f);
    EXPECT_NEAR(engine::SignedAngle(carT.forward(), wheel.transform().forward(), carT.up()), 20.0f, 0.05f);
    EXPECT_TRUE(frame.Describes(parent));
  }
}

TEST_F(CarPartsTest, TheAirBrakeDeploysWhenCoastingFastAndRetractsUnderThrottle) {
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, 0});
  bed.Frame();
  AirBrake& brake = *car.airBrake;
  car.SetEnabled(false);  // the test sets the car's state itself
  const CarStatsCommon& c = *bed.assets().carStatsCommon;
  car.speed = 30;
  car.accelerating = false;
  const int frames = static_cast<int>(std::ceil(1 / c.airBrakeRotationSpeed / bed.dt()));
  for (int i = 0; i < frames - 1; ++i) bed.Frame();
  EXPECT_LT(brake.PercentDeployed(), 1.0f);
  bed.Frame();
  EXPECT_FLOAT_EQ(brake.PercentDeployed(), 1.0f);
  EXPECT_LT(engine::Angle(brake.transform().localRotation(), brake.deployedRotation), 0.01f);
  car.accelerating = true;
  bed.Frame();
  EXPECT_NEAR(brake.PercentDeployed(), 1 - c.airBrakeReturnRotationSpeed * bed.dt(), 1e-4f);
  // Slow, it retracts even without throttle.
  car.accelerating = false;
  car.speed = c.airBrakeMinCarSpeed * 0.5f;
  bed.Run(1.0f);
  EXPECT_EQ(brake.PercentDeployed(), 0.0f);
}

// The flap keeps the pose it worked out while its deployment stays the same; a new deployed
// rotation (other tuning) still moves it, and so does retracting.
TEST_F(CarPartsTest, TheAirBrakeFollowsANewDeployedRotationWhileItStaysOut) {
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, 0});
  bed.Frame();
  AirBrake& brake = *car.airBrake;
  car.SetEnabled(false);  // the test sets the car's state itself
  const CarStatsCommon& c = *bed.assets().carStatsCommon;
  auto framesFor = [&](float rate) { return static_cast<int>(std::ceil(1 / rate / bed.dt())) + 1; };
  car.speed = 30;
  car.accelerating = false;
  for (int i = 0; i < framesFor(c.airBrakeRotationSpeed); ++i) bed.Frame();
  ASSERT_FLOAT_EQ(brake.PercentDeployed(), 1.0f);
  for (const float angle : {20.0f, -35.0f, 20.0f}) {
    brake.deployedRotation = engine::AngleAxis(angle, engine::kRight);
    bed.Frame();
    EXPECT_LT(engine::Angle(brake.transform().localRotation(), brake.deployedRotation), 0.01f) << angle;
  }
  car.speed = 0;
  for (int i = 0; i < framesFor(c.airBrakeReturnRotationSpeed); ++i) bed.Frame();
  EXPECT_EQ(brake.PercentDeployed(), 0.0f);
  EXPECT_LT(engine::Angle(brake.transform().localRotation(), engine::Identity()), 0.01f);
}

TEST_F(CarPartsTest, ATiltRigMirrorsItsSourcesForcesWithTheSourcesLaunchPitch) {
  CarMovement& real = bed.SpawnPlayer({0, 0.05f, 0});
  CarMovement& twin = bed.Spawn({20, 30, 0}, 0, "OffroadCar");  // in the air: only the tilt acts
  twin.SetupForTilting(real);
  bed.Frame();
  EXPECT_FALSE(twin.launchControl->gameObject().activeSelf());
  real.SetEnabled(false);  // its state is set by hand below
  const float lever = bed.assets().carStatsCommon->longitudinalTiltLever;
  const float pitchInertia = twin.body->inertiaTensor().x;
  auto pitchRateAfterAStep = [&](float multiplier) {
    twin.body->SetAngularVelocity(engine::kZero);
    twin.body->SetRotation(engine::Identity());
    real.longitudinalForce = 5000;
    real.lateralForce = 0;
    real.longitudinalTiltMultiplier = multiplier;
    bed.Frame();
    return twin.body->angularVelocity().x;
  };
  const float plain = pitchRateAfterAStep(1);
  const float launch = pitchRateAfterAStep(bed.assets().carStatsCommon->launchTiltMultiplier);
  EXPECT_NEAR(plain, -5000 * lever / pitchInertia * bed.dt(), 1e-4f);
  EXPECT_NEAR(launch, plain * bed.assets().carStatsCommon->launchTiltMultiplier, 1e-4f);
  // A lateral force that is not a number is not passed on.
  twin.body->SetAngularVelocity(engine::kZero);
  real.longitudinalForce = 0;
  real.lateralForce = std::numeric_limits<float>::quiet_NaN();
  bed.Frame();
  EXPECT_EQ(twin.body->angularVelocity(), engine::kZero);
  // The twin never leaves its constraints at the start.
  bed.StartRace();
  EXPECT_NE(twin.body->constraints(), 0u);
}

TEST_F(CarPartsTest, OverlappingAnotherCarsVolumeCutsTheDriveAndIsAnnouncedOnce) {
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, 0});
  CarMovement& other = bed.Spawn({0.5f, 0.05f, 1.0f}, 0, "OpponentCar");
  int overlaps = 0;
  auto sub = car.OnOpponentOverlap.Subscribe([&] { ++overlaps; });
  bed.Frame();
  bed.Frame();
  EXPECT_TRUE(car.OverlappingOpponent());
  EXPECT_EQ(overlaps, 1);
  // A trigger of another layer changes nothing.
  engine::GameObject& zone = engine::GameObject::Create("Zone");
  zone.transform().SetPosition({0, 1, 0});
  zone.AddComponent<engine::BoxCollider>().SetIsTrigger(true);
  bed.Frame();
  EXPECT_EQ(overlaps, 1);
  // Apart again: the flag clears without an event.
  other.body->SetIsKinematic(true);
  other.body->SetPosition({30, 0.05f, 0});
  bed.Frame();
  bed.Frame();
  EXPECT_FALSE(car.OverlappingOpponent());
  EXPECT_EQ(overlaps, 1);
}

TEST_F(CarPartsTest, HighInTheAirWithTheThrottleReleasedTheTutorialIsTold) {
  auto& tutorial = engine::GameObject::Create("Tutorial").AddComponent<TutorialController>();
  tutorial.jumpThrottleReleaseMinHeight = 2.0f;
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, 0});
  bed.StartRaceAndLaunch(car);
  std::vector<float> heights;
  auto sub = car.OnJumpThrottleRelease.Subscribe([&] { heights.push_back(car.transform().position().y); });
  // Thrown up with the throttle held: nothing.
  car.body->SetVelocity({0, 9, 10});
  bed.Run(0.5f);
  EXPECT_TRUE(heights.empty());
  // Throttle released while still high: every step above the tutorial's height tells it.
  bed.Release();
  bed.RunUntil([&] { return car.grounded; }, 3.0f);
  ASSERT_FALSE(heights.empty());
  for (float h : heights) EXPECT_GT(h, tutorial.jumpThrottleReleaseMinHeight - 0.3f);
  const size_t count = heights.size();
  bed.Run(0.5f);  // on the ground again: nothing more
  EXPECT_EQ(heights.size(), count);
}

}  // namespace
}  // namespace kolvex::testing_vehicle
