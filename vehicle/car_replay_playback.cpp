// A car driven by a recorded run: every frame it stands at the pose the run gives for the race
// clock, between the two samples around it, and derives its velocities from those samples so that
// everything reading the car (speed, sideslip, forces, lean, wheels, sounds) behaves as for a
// driven car. When the run is exhausted the car is handed to physics and coasts on.

#include <cmath>

#include "engine/math.h"
#include "engine/transform.h"
#include "race/race_timer.h"
#include "vehicle/car_movement.h"

namespace kolvex {

using engine::Vector3;

namespace {

// The turn from one sample's orientation to the next (given by their Euler angles) as Euler angle
// rates, in radians per second: each angle's change taken the short way round, so a yaw from 179
// to -179 degrees is +2, not -358 (which would spin the car away at the hand-over).
Vector3 EulerRate(const Vector3& from, const Vector3& to, float seconds) {
  Vector3 d = to - from;
  for (int i = 0; i < 3; ++i) {
    while (d[i] >= 180.0f) d[i] -= 360.0f;
    while (d[i] < -180.0f) d[i] += 360.0f;
  }
  return d * engine::kDeg2Rad / seconds;
}

}  // namespace

void CarMovement::PlayReplay() {
  const std::shared_ptr<const Replay> run = replay;
  if (!run || run->points.size() < 2 || !carStatsCommon || !surfaces || !groundTransform) return;
  const RaceTimer* timer = RaceTimer::Latest();
  const float t = timer ? timer->currentTime : 0.0f;
  const std::vector<ReplayPoint>& points = run->points;
  const int last = static_cast<int>(points.size()) - 2;
  if (replayPointer < 0) replayPointer = 0;
  if (replayPointer > last) replayPointer = last;

  auto span = [&](int i) { return points[static_cast<size_t>(i + 1)].time - points[static_cast<size_t>(i)].time; };
  while (t - points[static_cast<size_t>(replayPointer)].time > span(replayPointer) && replayPointer < last) {
    ++replayPointer;
  }
  const ReplayPoint& p = points[static_cast<size_t>(replayPointer)];
  const ReplayPoint& q = points[static_cast<size_t>(replayPointer + 1)];
  const float delta = q.time - p.time;
  const float u = delta == 0 ? 0.0f : (t - p.time) / delta;
  const float k = engine::Clamp01(u);

  engine::Transform& self = transform();
  self.SetPositionAndRotation(p.position + (q.position - p.position) * k,
                              engine::Slerp(p.rotation, q.rotation, k));
  steerAngle = p.steerAngle + (q.steerAngle - p.steerAngle) * k;
  velocity = delta == 0 ? engine::kZero : (q.position - p.position) / delta;

  SampleGround();
  if (replayRateRun_ != run.get() || replayRatePointer_ != replayPointer) {
    if (replayRateRun_ != run.get()) replayEulerSample_ = -1;
    if (delta == 0) {
      replayRate_ = engine::kZero;
    } else {
      // The playback walks the samples in order: this pair's first sample was the last pair's
      // second.
      const Vector3 from =
          replayEulerSample_ == replayPointer ? replayEuler_ : engine::EulerAngles(p.rotation);
      replayEuler_ = engine::EulerAngles(q.rotation);
      replayEulerSample_ = replayPointer + 1;
      replayRate_ = EulerRate(from, replayEuler_, delta);
    }
    replayRateRun_ = run.get();
    replayRatePointer_ = replayPointer;
  }
  angularVelocity = replayRate_;
  ComputeSpeedAndSideslip();
  accelerating = (speed > 0 && p.forward) || (speed < 0 && p.backward);
  braking = (speed > 0 && p.backward) || (speed < 0 && p.forward);
  ComputeDriveForce();
  ComputeLateralForce();
  RenderWheels();

  if (u > 1 || t >= run->time) {
    SetupForDriving();
    isPlayerControlled = false;
    if (engine::Rigidbody* rb = body.get()) {
      rb->SetVelocity(velocity);
      rb->SetAngularVelocity(angularVelocity);
    }
    replay.reset();
  }
}

}  // namespace kolvex
