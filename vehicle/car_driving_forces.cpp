// The physics step of a car that is not playing back a replay: ground sampling, steering within
// the grip, drive, brake, rolling, air and speed resistances, lateral grip, the yaw rate, the
// collision sweep, and everything applied to the body. The order of SimulateStep is fixed: the
// grip sees the previous step's braking flag and the ground sampling the previous step's weight.

#include <cmath>

#include "engine/layers.h"
#include "engine/math.h"
#include "engine/physics/physics.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/tutorial_controller.h"
#include "vehicle/air_brake.h"
#include "vehicle/car_movement.h"
#include "vehicle/gearbox.h"
#include "vehicle/wheel.h"

namespace kolvex {

using engine::Vector3;

namespace {

constexpr float kRadToDeg = 57.29578f;

// max(x, 0) that also maps an undefined x to 0, so a zero drive request (airborne, above top
// speed) keeps the longitudinal force finite.
float PositivePart(float x) { return x > 0 ? x : 0.0f; }

// a / b with an empty or undefined quotient counted as "all the way": the fraction of a span
// that has passed when the span itself is zero.
float Fraction(float a, float b) {
  if (b > 0) return a / b;
  // A zero groundTimeMax, for example, gives ApplySprings the full stiffness at once. A negative
  // or undefined a counts as no progress.
  return a >= 0 ? 1.0f : 0.0f;
}

}  // namespace

// ------------------------------------------------------------------------------ statics

float CarMovement::MaxSteerRotationSpeed(float grip, float speed) {
  // The grip allows a sideways acceleration of g * grip, and yaw rate is that acceleration over
  // speed, here in degrees per second. With gravity at -9.81, grip 1 and 20 m/s the limit is about
  // 28.1. At rest there is no limit, and UpdateSteering's clamp brings the infinity back into
  // range.
  const float s = std::abs(speed);
  if (s == 0) return engine::kInfinity;
  return engine::Physics::gravity().y * grip * -kRadToDeg / s;
}

float CarMovement::FindAntiAcceleration(float topSpeed, float speed) {
  // The curve is 0 at rest, about 0.29 at half the top speed and 1 at top speed, so the resistance
  // built on it stays mild until the car nears its maximum.
  const float t = engine::InverseLerp(0.0f, topSpeed, speed);
  return 1.0f - std::sin((1.0f - t) * engine::kPi * 0.5f);
}

// Takes degrees and expects no sign: for a negative angle the first term would change sign while
// the track width term would not. With a wheelbase of 2.5, a track of 1.6 and 30 degrees the
// radius is 5 + 0.69 = 5.69. A straight wheel gives infinity, which ComputeYawRate tests for.
float CarMovement::TurnRadius(float angle) const {
  if (angle == 0) return engine::kInfinity;
  const float r = angle * 0.017453292f;
  return wheelbase / std::sin(r) + trackWidth * std::cos(r) * 0.5f;
}

// Inverts TurnRadius by bisection: finds the steering angle whose circle, driven at the current
// speed, gives the wanted yaw rate. The rate is in degrees per second and not negative; radius may
// be null.
float CarMovement::SteerAngleForRotationSpeed(float rate, float* radius) const {
  if (rate == 0) {
    if (radius) *radius = engine::kInfinity;
    return 0;
  }
  const CarStatsCommon& c = *carStatsCommon;
  // The lower bound keeps the wanted radius above 0 when the car stands still.
  const float v = engine::Clamp(std::abs(speed), 0.01f, carStats->topSpeed);
  // Radius is speed over yaw rate in radians: 10 m/s at 45 degrees per second needs about 12.7 m.
  const float wanted = v * 180.0f / (rate * engine::kPi);
  float r = TurnRadius(c.steerAngleMax);
  // The circle is tighter than full lock can drive, so full lock is the answer.
  if (wanted <= r) {
    if (radius) *radius = r;
    return c.steerAngleMax;
  }
  float hi = c.steerAngleMax;
  float lo = 0;
  // The precision is above 0 (checked at load); the cap only guards against float stalls.
  for (int i = 0; i < 64; ++i) {
    const float mid = (lo + hi) * 0.5f;
    r = TurnRadius(mid);
    // The interval halves on each pass. From 30 degrees to a precision of 0.1 takes nine halvings,
    // since 30 / 512 is about 0.06.
    if (std::abs(hi - lo) <= c.steerAnglePrecision) {
      if (radius) *radius = r;
      return mid;
    }
    // The radius shrinks as the angle grows, so a circle that is too wide means the angle lies in
    // the upper half.
    if (r > wanted) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  if (radius) *radius = r;
  return (lo + hi) * 0.5f;
}

// ------------------------------------------------------------------------------ the step

void CarMovement::SimulateStep() {
  if (engine::Approximately(engine::Time::timeScale(), 0.0f)) return;
  // The methods below use these five without checking them again. The gearbox, air brake and
  // colliders may be absent and are tested where they are used.
  if (!body || !carStats || !carStatsCommon || !surfaces || !groundTransform) return;
  ApplySprings();
  ApplyInertiaTensor();
  SampleGround();
  ApplyMassSettings();
  if (isTiltCar) {
    ApplyTiltForces();
    return;
  }
  velocity = body->velocity();
  angularVelocity = body->angularVelocity();
  ComputeSpeedAndSideslip();
  UpdateSteering();
  ComputeGrip();
  ComputeResistance();
  DampAngularVelocity();
  ComputeDriveForce();
  ComputeLateralForce();
  // Both collision methods add to these, so they must be cleared before either runs.
  extraForce = extraTorque = engine::kZero;
  ComputeYawRate();
  // Must come before the ground collision, which cancels the part of totalForce that presses into
  // the surface.
  SumForces();
  ResolveGroundCollision();
  ResolveObstacleCollision();
  ApplyForces();
  TrackSurfaceDistances();
}

void CarMovement::ApplyMassSettings() {
  engine::Rigidbody* rb = body.get();
  if (!rb || !carStatsCommon) return;
  const CarStatsCommon& c = *carStatsCommon;
  rb->SetMass(c.Mass);
  rb->SetCenterOfMass(c.CenterOfMass);
  rb->SetAngularDrag(0);
  rb->SetDrag(0);
  // The step adds gravity itself, partly ahead of the pivot.
  rb->SetUseGravity(false);
  // Gravity's y is negative, so the minus makes this the car's weight as a positive force. It is
  // the base for the load limit in SampleGround and for the grip cap in ComputeLateralForce.
  referenceNormalForce = -(rb->mass() * engine::Physics::gravity().y);
}

void CarMovement::ApplySprings() {
  if (!carStatsCommon) return;
  const CarStatsCommon& c = *carStatsCommon;
  float spring;
  float damper;
  if (isTiltCar) {
    spring = c.springsTiltCar;
    damper = c.shockAbsorptionTiltCar;
  } else {
    // Soft right after a landing, stiffening to `springs` over groundTimeMax.
    const float sinceAirborne = engine::Time::timeSinceLevelLoad() - lastAirborneTime;
    // lastAirborneTime comes from the previous step, because the ground is sampled after the
    // springs are set.
    spring = engine::Lerp(c.springsLanding, c.springs, Fraction(sinceAirborne, c.groundTimeMax));
    damper = c.shockAbsorption;
  }
  for (const engine::Ref<Wheel>& w : wheels) {
    if (Wheel* wheel = w.get()) wheel->AdjustSpring(spring, damper, suspensionTargetPosition);
  }
}

void CarMovement::ApplyInertiaTensor() {
  if (engine::Rigidbody* rb = body.get(); rb && carStatsCommon) {
    rb->SetInertiaTensor(carStatsCommon->InertiaTensor * carStatsCommon->inertiaTensorStrength);
  }
}

void CarMovement::SampleGround() {
  const CarStatsCommon& c = *carStatsCommon;
  normalForce = 0;
  groundedWheels = 0;
  Vector3 normalSum = engine::kZero;
  roadGrip = roadDrag = roadAcceleration = roadDeceleration = 0;
  int offtrack = 0;
  for (const engine::Ref<Wheel>& w : wheels) {
    const Wheel* wheel = w.get();
    if (!wheel) continue;
    // Counted before the grounded test, so a wheel in the air can still count as off the track.
    if (wheel->isOfftrack) ++offtrack;
    if (!wheel->grounded) continue;
    ++groundedWheels;
    if (wheel->normalForce > 0) normalForce += wheel->normalForce;
    // Weighting by load lets the wheels that press hardest decide the ground plane.
    normalSum += wheel->normalForce * engine::Normalized(wheel->GroundNormal());
    const Surface& s = surfaces->GetSurface(wheel->surface);
    roadGrip += s.grip;
    roadDrag += s.drag;
    roadAcceleration += s.acceleration;
    roadDeceleration += s.deceleration;
  }
  if (groundedWheels > 0) {
    const float n = static_cast<float>(groundedWheels);
    roadGrip /= n;
    roadDrag /= n;
    roadAcceleration /= n;
    roadDeceleration /= n;
  }
  // Load beyond the car's own weight counts only by its logarithm, so a hard landing can't raise
  // it without measure: an excess of 1000 adds about 7.9 times ExtraNormalForceMaxPercent. The 0.1
  // keeps the logarithm finite when the excess is tiny.
  if (normalForce > referenceNormalForce) {
    normalForce = referenceNormalForce +
                  (std::log(normalForce - referenceNormalForce + 0.1f) + 1.0f) *
                      c.ExtraNormalForceMaxPercent;
  }
  groundedPercent = static_cast<float>(groundedWheels) * 0.25f;
  groundedFactor = engine::Clamp01(groundedPercent);
  // The first wheels to touch count most: one of four gives about 0.68, two give 0.94.
  tractionFromPressure = engine::Clamp01(1.0f - std::pow(1.0f - groundedPercent, 4.0f));
  grounded = groundedWheels > 0;
  groundNormal = grounded ? engine::Normalized(normalSum) : engine::kUp;
  // Wheels that touch without load leave a zero sum. Up stands in, so that the rotation below has
  // a plane to work with.
  if (engine::SqrMagnitude(groundNormal) == 0) groundNormal = engine::kUp;

  engine::Transform& carT = transform();
  // Lays the car's heading on the ground plane. Later methods take their forward and sideways
  // directions from this transform, not from the body, which may pitch and roll on its springs.
  groundTransform->SetRotation(engine::LookRotation(
      engine::ProjectOnPlane(carT.forward(), groundNormal), groundNormal));

  if (!grounded) {
    lastAirborneTime = engine::Time::timeSinceLevelLoad();
    const RaceTimer* timer = RaceTimer::Latest();
    const TutorialController* tutorial = TutorialController::Latest();
    if (!input.forward && timer && timer->raceStarted && OnJumpThrottleRelease.subscriberCount() > 0 &&
        tutorial) {
      // No hit within the minimum height means the car is high enough. The event is raised on
      // every airborne step that passes these tests, not once per jump.
      if (!engine::Physics::Raycast(carT.position(), engine::kDown,
                                    tutorial->jumpThrottleReleaseMinHeight,
                                    engine::LayerMask::GetMask("Ground"))) {
        OnJumpThrottleRelease.Raise();
      }
    }
  }

  // One wheel off the track keeps the clock running, and a step with none off resets it. Raising
  // the event also restarts it, so a car that stays off gets the event again after each further
  // maxOfftrackTime.
  if (offtrack > 0) {
    offtrackTime += engine::Time::fixedDeltaTime();
    const Race* race = Race::Latest();
    const GameplaySettings* settings = race ? race->settings.get() : nullptr;
    if (settings && offtrackTime >= settings->maxOfftrackTime) {
      OnMaxOfftrackTime.Raise();
      offtrackTime = 0;
    }
  } else {
    offtrackTime = 0;
  }
}

// A tilt car gets only its weight and two torques, taken from the forces its source car has worked
// out. The weight is added by hand because ApplyMassSettings has switched the body's gravity off.
void CarMovement::ApplyTiltForces() {
  engine::Rigidbody& rb = *body;
  const float m = rb.mass();
  rb.AddForce(m * engine::Physics::gravity());
  const CarMovement* source = tiltSource.get();
  if (!source) return;
  longitudinalForce = source->longitudinalForce;
  // The launch pitch factor is written on the car that launches, not on its twin, whose launch
  // control is switched off.
  const float pitchFactor = source->longitudinalTiltMultiplier;
  rb.AddRelativeTorque(Vector3(-(longitudinalForce * longitudinalTilt * pitchFactor), 0, 0));
  lateralForce = source->lateralForce;
  if (std::isfinite(lateralForce)) {
    rb.AddRelativeTorque(Vector3(0, 0, lateralForce * lateralTilt));
  }
}

void CarMovement::ComputeSpeedAndSideslip() {
  const Vector3 f = groundTransform->forward();
  const Vector3 r = groundTransform->right();
  speed = engine::Dot(velocity, f);
  lateralSpeed = engine::Dot(velocity, r);
  if (std::abs(speed) > SpeedEpsilon && std::abs(lateralSpeed) > SpeedEpsilon) {
    float a = engine::Angle(engine::ProjectOnPlane(velocity, groundTransform->up()), f);
    // Folds reversing onto driving forward: 170 degrees off the nose is a slip of 10. The result
    // is a share of a right angle, so 45 degrees gives 0.5 and leaves a traction of 0.5. Slip
    // below sideslipRegular counts as none.
    if (a > 90) a = 180 - a;
    sideslip = a / 90.0f;
    if (sideslip >= carStatsCommon->sideslipRegular) {
      tractionFromSideslip = 1 - sideslip;
      return;
    }
  }
  sideslip = 0;
  tractionFromSideslip = 1;
}

void CarMovement::UpdateSteering() {
  const CarStatsCommon& c = *carStatsCommon;
  const float dt = engine::Time::deltaTime();
  const float limit = MaxSteerRotationSpeed(carStats->grip, speed);
  inSteeringFlow = c.steerRotationSpeedMin <= limit && limit <= carStats->steerRotationSpeedMax;
  const float omega = engine::Clamp(limit, c.steerRotationSpeedMin, carStats->steerRotationSpeedMax);
  // The rate climbs from 0 to omega in the ease-in time: for 60 degrees per second, 0.3 s and a
  // 0.02 s step it gains 4 per step and arrives after 15.
  const float easeStep = c.steerRotationEaseInTime > 0 ? omega / c.steerRotationEaseInTime * dt
                                                       : engine::kInfinity;
  steerRotationSpeed = engine::MoveTowards(steerRotationSpeed, omega * input.steer, easeStep);
  const float a = SteerAngleForRotationSpeed(std::abs(steerRotationSpeed), nullptr);
  const float clamped = engine::Clamp(a, 0.0f, std::abs(input.steer) * c.steerAngleMax);
  const float s = engine::Sign(steerRotationSpeed);
  // Near standstill almost any yaw rate asks for full lock, so a slight touch of the stick would
  // throw the wheels right over. There the angle is held to the input's share of steerAngleMax,
  // and the hold fades out toward steerClampMaxSpeed.
  const float target = engine::Lerp(clamped * s, a * s, Fraction(std::abs(speed), c.steerClampMaxSpeed));
  steerAngle = engine::MoveTowards(steerAngle, target, c.steerSpeedMax * dt);
  turnRadius = TurnRadius(std::abs(steerAngle));
  // Only the radius is wanted here: the tightest circle at the highest yaw rate now allowed.
  SteerAngleForRotationSpeed(omega, &maxRotationTurnRadius);
}

void CarMovement::ComputeGrip() {
  const float braked = braking ? 1 - carStatsCommon->gripLossFromBraking : 1.0f;
  effectiveGrip = carStats->grip * braked * roadGrip * gripMultiplier * groundedFactor;
}

void CarMovement::RaceInput(float& f, float& b) const {
  // Both inputs stay 0 unless a race is in progress, so the pedals do nothing before that.
  f = b = 0;
  const RaceTimer* timer = RaceTimer::Latest();
  if (!timer || !timer->inProgress) return;
  f = input.forward ? 1.0f : 0.0f;
  b = input.backward ? 1.0f : 0.0f;
}

void CarMovement::ComputeResistance() {
  const CarStatsCommon& c = *carStatsCommon;
  const float m = body->mass();
  const float dt = engine::Time::deltaTime();
  const float k = FindAntiAcceleration(carStats->topSpeed, engine::Magnitude(velocity));
  antiAccelerationForce = -k * carStats->acceleration * m * engine::Normalized(velocity);
  aeroDragForce = roadDrag * c.dragCoefficient * speed * speed * -transform().forward();

  float f, b;
  RaceInput(f, b);
  // The pedals swap roles with the direction of travel. Standstill belongs to the reverse side, so
  // there the throttle counts as braking, matching the branches in ComputeDriveForce.
  accelerating = (speed > 0 ? f : b) > 0;
  braking = (speed > 0 ? b : f) > 0;

  const Vector3 v = groundTransform->InverseTransformDirection(velocity);
  Vector3 drag = c.drag;
  if (!accelerating) {
    const AirBrake* brake = airBrake.get();
    const float deployed = std::abs(speed) < c.airBrakeMinCarSpeed ? 1.0f
                           : brake                                 ? brake->PercentDeployed()
                                                                   : 0.0f;
    const float e = c.airBrakeStrength * deployed;
    const Vector3 u = engine::Normalized(v);
    // Splitting the strength by the direction of motion loads the axes the car is moving along.
    drag += e * Vector3(std::abs(u.x), std::abs(u.y), std::abs(u.z));
  }
  const float scale = dt > 0 ? m / dt : 0.0f;
  // This is the force that takes the share dt * drag off the speed in one step, which comes to -m
  // * drag * v: 1000 kg at 20 m/s with a drag of 0.1 gives -2000 N.
  for (int i = 0; i < 3; ++i) linearDragForce[i] = scale * (v[i] * (1 - dt * drag[i]) - v[i]);
}

void CarMovement::DampAngularVelocity() {
  const CarStatsCommon& c = *carStatsCommon;
  const float dt = engine::Time::deltaTime();
  Vector3 w = transform().InverseTransformDirection(body->angularVelocity());
  const Vector3 d = c.angularDrag * dt;
  // A share above 1 would turn the spin around, so the spin stops instead. An axis without drag is
  // left untouched, its limit included. Yaw has no limit here because ComputeYawRate steers it to
  // a target.
  if (d.x > 1) {
    w.x = 0;
  } else if (d.x > 0) {
    w.x = engine::Clamp((1 - d.x) * w.x, -c.maxAngularVelocityX, c.maxAngularVelocityX);
  }
  if (d.y > 1) {
    w.y = 0;
  } else if (d.y > 0) {
    w.y = w.y - d.y * w.y;
  }
  if (d.z > 1) {
    w.z = 0;
  } else if (d.z > 0) {
    w.z = engine::Clamp((1 - d.z) * w.z, -c.maxAngularVelocityZ, c.maxAngularVelocityZ);
  }
  targetAngularVelocity = w;  // car frame until ComputeYawRate
}

void CarMovement::ComputeDriveForce() {
  const CarStatsCommon& c = *carStatsCommon;
  const float m = body->mass();
  const Gearbox* box = gearbox.get();
  const int gear = box ? box->currentGear : 0;

  float power = carStats->acceleration * roadAcceleration * groundedFactor;
  if (gear == 1 || gear == -1) power *= c.startHelpPowerMultiplier;
  if (std::abs(speed) > carStats->topSpeed || overlappingOpponent) power = 0;
  const float request = power * m * powerMultiplier;
  // Gravity's pull along the road: negative when the nose points uphill.
  const float pull = m * engine::Dot(engine::Physics::gravity(), groundTransform->forward());

  float f, b;
  RaceInput(f, b);
  float drive = box ? box->GetDriveForce(request, speed) : 0.0f;
  // A request of 0 makes this infinite, or undefined on a level road. Infinity times a zero drive
  // is undefined too, and PositivePart turns that into 0.
  const float ratio = std::abs(pull / request);
  const float brake = m * carStats->deceleration;
  const float roadBrake =
      std::abs(speed) > c.roadBrakeMinSpeed ? m * groundedFactor * roadDeceleration : 0.0f;
  const float uphillHelp = engine::Lerp(c.uphillHelpAcceleration * m, 0.0f,
                                        Fraction(std::abs(speed), c.uphillHelpMaxSpeed));
  if (speed > 0) {
    // The slope pulls harder than the requested force, so the drive is scaled up to match: a
    // request of 3000 against a pull of -4500 multiplies it by 1.5.
    if (pull < 0 && ratio > 1) {
      drive = ratio * drive;
      if (speed < c.uphillHelpMaxSpeed) drive = drive + uphillHelp;
    }
    if (overrideBraking) b = *overrideBraking;
    longitudinalForce = f * PositivePart(drive) - brake * b - roadBrake;
  } else {
    // At standstill the throttle acts through the brake term, and the brake drives backward
    // with the gearbox's reverse force.
    if (pull > 0 && ratio > 1) {
      drive = ratio * drive;
      if (speed > -c.uphillHelpMaxSpeed) drive = drive - uphillHelp;
    }
    // In this branch the throttle does the braking, so the override replaces f and not b.
    if (overrideBraking) f = *overrideBraking;
    longitudinalForce = roadBrake + brake * f - b * PositivePart(-drive);
  }
  longitudinalForce *= groundedFactor;
  // The boost is kept as the extra part alone: a powerBoost of 1.3 adds 30 percent of the
  // longitudinal force.
  boostForce = input.forward && powerBoost > 0 ? longitudinalForce * (powerBoost - 1) : 0.0f;
}

void CarMovement::ComputeLateralForce() {
  const float m = body->mass();
  const float dt = engine::Time::deltaTime();
  // The force that would stop all sideways motion within one step. The cap below limits it to what
  // the tyres can hold, and the car slides when that is not enough.
  float l = dt > 0 ? -m * lateralSpeed / dt : 0.0f;
  if (std::abs(lateralSpeed) > SpeedEpsilon) {
    l = engine::Sign(l) * std::min(std::abs(l), effectiveGrip * referenceNormalForce);
  }
  // A banked road's sideways pull is cancelled in full at a standstill across it, not at all
  // from 1 m/s on.
  l -= engine::Dot(engine::Physics::gravity(), groundTransform->right()) * m *
       engine::InverseLerp(1.0f, 0.01f, std::abs(lateralSpeed));
  lateralForce = l;
  const float scale = referenceNormalForce * carStats->grip;
  lean = scale != 0 ? l / scale : 0.0f;
}

void CarMovement::ComputeYawRate() {
  const float dt = engine::Time::deltaTime();
  const engine::Transform& ground = *groundTransform;
  const Vector3 world = transform().TransformDirection(targetAngularVelocity);
  // The damped spin goes from the car's frame through world space into the ground's, where y is
  // the yaw about the road's normal. Only y is changed; pitch and roll keep their damped values.
  Vector3 local = ground.InverseTransformDirection(world);
  const float turning = std::isinf(turnRadius) ? 0.0f : speed / turnRadius;
  const float target = turning * engine::Sign(steerAngle) *
                       (braking ? carStatsCommon->oversteerFromBraking : 1.0f);
  // In the air the step is 0, so the yaw rate stays.
  local.y = engine::MoveTowards(local.y, target,
                                carStatsCommon->groundMaxAngularDeceleration * carStats->grip *
                                    roadGrip * groundedFactor * dt);
  targetAngularVelocity = ground.TransformDirection(local);
}

void CarMovement::SumForces() {
  const float m = body->mass();
  const engine::Transform& ground = *groundTransform;
  // The weight is included for the ground collision's sake, and ApplyForces takes it out again to
  // apply it at its own point. linearDragForce is in the ground's frame and must be turned to
  // world space first.
  totalForce = m * engine::Physics::gravity() + ground.TransformDirection(linearDragForce) +
               antiAccelerationForce + aeroDragForce +
               ground.forward() * (longitudinalForce + boostForce) + ground.right() * lateralForce;
}

void CarMovement::ApplyForces() {
  engine::Rigidbody& rb = *body;
  const Vector3 weight = rb.mass() * engine::Physics::gravity();
  totalForce -= weight;
  rb.AddForce(totalForce);
  // Gravity acts forwardTilt centimetres ahead of the pivot, pitching the car nose-down in the air.
  rb.AddForceAtPosition(weight,
                        transform().TransformPoint(Vector3(0, 0, carStatsCommon->forwardTilt * 0.01f)));
  rb.AddForce(extraForce);
  // Adding the difference from the spin read at the start of the step brings the body to the
  // target whatever its inertia. The contact torque then acts on top.
  rb.AddTorque(targetAngularVelocity - angularVelocity, engine::ForceMode::VelocityChange);
  rb.AddTorque(extraTorque);
}

void CarMovement::TrackSurfaceDistances() {
  if (!trackSurfaceDistances) return;
  const Wheel* fl = wheelFL.get();
  // The front left wheel's surface stands for the whole car. Steps in the air return before the
  // position is stored, so the first step after a landing counts the straight line across the
  // jump.
  if (!grounded || !fl || !fl->surface) return;
  const Vector3 here = groundTransform->position();
  if (lastSurfacePosition_) {
    surfaceDistances[fl->surface->name] += engine::Distance(here, *lastSurfacePosition_);
  }
  lastSurfacePosition_ = here;
}

void CarMovement::RenderWheels() {
  engine::Rigidbody* rb = body.get();
  // The four wheels share their parent: its pose is read once for all of them.
  Wheel::ParentFrame frame;
  for (size_t i = 0; i < wheels.size(); ++i) {
    Wheel* wheel = wheels[i].get();
    if (!wheel) continue;
    // In a replay the stored velocity serves all wheels. Otherwise each wheel gets the body's
    // velocity at its own position, which includes the car's spin.
    const Vector3 v = replay || !rb ? velocity : rb->GetPointVelocity(wheel->transform().position());
    // Only the first two entries of wheels steer, so their order in the array matters.
    wheel->Render(v, i < 2 ? steerAngle : 0.0f, frame);
  }
}

}  // namespace kolvex
