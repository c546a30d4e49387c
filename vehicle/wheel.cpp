#include "vehicle/wheel.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "vehicle/car_movement.h"
#include "vehicle/gearbox.h"

namespace kolvex {

using engine::Vector3;

Vector3 Wheel::GroundContactPointVisual() const {
  const engine::Transform* p = groundContactPoint.get();
  return p ? p->position() : transform().position();
}

float Wheel::lateralSpeed() const {
  if (!lateral_.known) return 0;
  const LateralInputs& in = lateral_;
  const Vector3 r = engine::Normalized(engine::ProjectOnPlane(in.rotation * engine::kRight, in.normal));
  return engine::Dot(in.velocity, r);
}

bool Wheel::IsLocked() const {
  const float x = engine::Time::timeSinceLevelLoad() - brakeStartTime;
  if (x <= 0) return true;
  const float lock = carStatsCommon ? carStatsCommon->ABSLockTime : 0;
  const float release = carStatsCommon ? carStatsCommon->ABSReleaseTime : 0;
  const float period = lock + release;
  if (!(period > 0)) return true;
  const float phase = std::fmod(x, period);
  // (0, lock] released, (lock, period] locked; a whole period ends a locked phase.
  return !(phase > 0 && phase <= lock);
}

void Wheel::AdjustSpring(float spring, float damper, float targetPosition) {
  engine::WheelCollider* c = collider.get();
  if (!c || !c->enabled()) return;
  c->SetSuspensionSpring({spring, damper, targetPosition});
}

void Wheel::Start() {
  engine::WheelCollider* c = collider.get();
  if (!c) return;
  const engine::WheelFrictionCurve none{0, 0, 0, 0, 0};
  c->SetForwardFriction(none);
  c->SetSidewaysFriction(none);
  c->SetMotorTorque(kMotorTorque);
  if (carStatsCommon) c->SetRadius(carStatsCommon->WheelRadius);
  // The share of the car's weight this wheel carries is fixed with the car's mass and layout;
  // taking it once spares the physics from working it out again every step.
  const float sprung = c->sprungMass();
  c->SetSprungMass(sprung);
  restNormalForce = -sprung * engine::Physics::gravity().y;
  // The visible wheel keeps its modelled offset from the pose the collider computes.
  if (CarMovement* car = carMovement.get()) {
    const engine::Transform& carT = car->transform();
    colliderOffset += carT.InverseTransformPoint(transform().position()) -
                      carT.InverseTransformPoint(c->transform().position());
  }
}

void Wheel::FixedUpdate() {
  isOfftrack = false;
  engine::WheelCollider* c = collider.get();
  if (!c) return;
  // Read straight into the kept hit (a miss leaves it as it was), and the material is only
  // replaced when it differs: copies of their references are not free.
  if (c->GetGroundHit(groundHit)) {
    const engine::WheelHit& hit = groundHit;
    normalForce = std::max(hit.force, 0.0f);
    grounded = normalForce > 0;
    const float extra = carStatsCommon ? carStatsCommon->ExtraNormalForceMaxPercent : 0;
    groundedPercent =
        restNormalForce > 0 ? std::clamp(normalForce / restNormalForce, 0.0f, extra + 1) : 0.0f;
    const engine::Collider* ground = hit.collider.get();
    if (!ground) {
      surface = nullptr;
    } else if (surface != ground->sharedMaterial()) {
      surface = ground->sharedMaterial();
    }
    isSurface = true;
    isOfftrack = ground && ground->CompareTag("Offtrack");
  } else {
    surface = nullptr;
    groundedPercent = 0;
    grounded = false;
    isSurface = false;
  }
  c->SetMotorTorque(engine::Magnitude(velocity) > kSpeedThreshold ? 0.0f : kMotorTorque);
}

Wheel::ParentFrame Wheel::ParentFrame::Of(const engine::Transform* parent) {
  ParentFrame frame;
  frame.known = true;
  frame.transform = parent;
  if (parent) {
    frame.rotation = parent->rotation();
    frame.toParent = engine::Inverse(frame.rotation);
    frame.position = parent->position();
    // Read after the position: the world pose is up to date now, so any later change moves the
    // version on.
    frame.poseVersion = parent->poseVersion();
  }
  return frame;
}

bool Wheel::ParentFrame::Describes(const engine::Transform* parent) const {
  return known && parent == transform && (!parent || parent->poseVersion() == poseVersion);
}

engine::Quaternion Wheel::PoseRotation(const engine::Quaternion& previous, const Vector3& camberTarget,
                                       float steerAngle, const TurnLimit& camberMax,
                                       const TurnLimit& camberStep, TurnLimit& halfSteer) {
  const float steer = std::min(std::abs(steerAngle), 90.0f) * engine::kDeg2Rad;
  const Vector3 previousUp = previous * engine::kUp;
  // Both turns are between unit vectors by limits below half a turn, and the wheel stands less
  // than a quarter turn from the parent's up: each turn is then a blend with the limit's cosine
  // and sine, and the rotation the product of a steering turn about up and a lean about forward.
  // Anything else (a limit out of that range, opposite or degenerate directions) takes the
  // general route below, which poses the same wheel.
  const auto usable = [](const TurnLimit& t) { return t.radians >= 0.0f && t.radians < 3.0f; };
  if (usable(camberMax) && usable(camberStep)) {
    // The camber target, at most camberMax away from up.
    Vector3 lean = engine::kUp;
    bool general = false;
    if (camberTarget != engine::kZero) {
      if (camberTarget.y >= camberMax.cos) {
        lean = camberTarget;
      } else {
        const Vector3 side(camberTarget.x, 0.0f, camberTarget.z);
        const float sideLength = engine::Magnitude(side);
        general = sideLength < 1e-6f;
        lean = engine::kUp * camberMax.cos + side * (camberMax.sin / sideLength);
      }
    }
    // Last frame's up turned toward it by at most camberStep.
    Vector3 up = lean;
    const float toward = engine::Dot(previousUp, lean);
    if (toward < camberStep.cos) {
      const Vector3 side = lean - previousUp * toward;
      const float sideLength = engine::Magnitude(side);
      general = general || sideLength < 1e-6f;
      up = previousUp * camberStep.cos + side * (camberStep.sin / sideLength);
    }
    // Steering turns about the parent's up by `yaw`; the lean about the steered forward then
    // brings up (seen in the steered frame) to its part across the forward.
    halfSteer.Set(0.5f * engine::Sign(steerAngle) * steer);
    const float ch = halfSteer.cos;
    const float sh = halfSteer.sin;
    const float cosYaw = ch * ch - sh * sh;
    const float sinYaw = 2.0f * sh * ch;
    const float x = up.x * cosYaw - up.z * sinYaw;
    const float y = up.y;
    const float across = std::sqrt(x * x + y * y);
    if (!general && y > 0.0f && across > 1e-6f) {
      // The lean's half-angle rotation about forward, from its cosine y / across and sine
      // -x / across without trigonometry.
      const float w = across + y;
      const float length = std::sqrt(w * w + x * x);
      const float cr = w / length;
      const float sr = -x / length;
      return engine::Quaternion(ch * cr, sh * sr, sh * cr, ch * sr);
    }
  }
  const Vector3 lean = engine::RotateTowards(engine::kUp, camberTarget, camberMax.radians, 0.0f);
  const Vector3 up = engine::RotateTowards(previousUp, lean, camberStep.radians, 0.0f);
  const Vector3 forward =
      engine::kForward * std::cos(steer) + engine::Sign(steerAngle) * engine::kRight * std::sin(steer);
  return engine::LookRotation(forward, up);
}

void Wheel::Render(const Vector3& pointVelocity, float steerAngle) {
  ParentFrame frame = ParentFrame::Of(transform().parent());
  Render(pointVelocity, steerAngle, frame);
}

void Wheel::Render(const Vector3& pointVelocity, float steerAngle, ParentFrame& frame) {
  CarMovement* car = carMovement.get();
  engine::WheelCollider* c = collider.get();
  if (!car || !c || !carStatsCommon) return;
  const CarStatsCommon& common = *carStatsCommon;
  const float dt = engine::Time::deltaTime();
  engine::Transform& self = transform();

  velocity = pointVelocity;
  if (car->braking && !wasBraking) brakeStartTime = engine::Time::timeSinceLevelLoad();

  // World queries are read once: each one walks the hierarchy when the car has moved.
  const engine::Transform* parent = self.parent();
  if (!frame.Describes(parent)) frame = ParentFrame::Of(parent);
  // The driveline's turn rate, asked for only where the wheel spins with it (in the air, or
  // spinning under throttle).
  const auto wheelTurns = [this] {
    const Gearbox* box = gearbox.get();
    return box ? box->WheelRotationSpeed() : 0.0f;
  };

  // Where the wheel leans to, in the parent's frame: the ground normal seen from behind the car
  // (its forward part dropped), or the parent's up in the air.
  Vector3 camberTarget = engine::kUp;
  if (grounded) {
    const engine::Quaternion selfRotation = self.rotation();
    const Vector3 n = groundHit.normal;
    const Vector3 f = engine::Normalized(engine::ProjectOnPlane(selfRotation * engine::kForward, n));
    const Vector3 v = engine::ProjectOnPlane(pointVelocity, n);
    const Vector3 across = frame.toParent * n;
    camberTarget = engine::Normalized(Vector3(across.x, across.y, 0.0f));
    speed = engine::Dot(v, f);
    lateral_ = {true, selfRotation, n, v};
    const float rolling = speed * 57.29578f / common.WheelRadius;
    slipIsLateral_ = false;
    if (car->wheelspin <= 0) {
      tireSlip_ = 0;
      visualSpinSpeed = rolling;
    } else if (car->accelerating) {
      visualSpinSpeed = wheelTurns() * 360.0f;
      tireSlip_ = dt > 0 ? (visualSpinSpeed - rolling) / -360.0f *
                               (2.0f * common.WheelRadius * engine::kPi) / dt
                         : 0.0f;
    } else if (car->braking) {
      visualSpinSpeed = 0;
      tireSlip_ = engine::Magnitude(v);
    } else {
      visualSpinSpeed = rolling;
      slipIsLateral_ = true;
    }
  } else {
    tireSlip_ = 0;
    slipIsLateral_ = false;
    visualSpinSpeed = wheelTurns() * 360.0f;
  }

  Vector3 position = c->GetWorldPosition();
  if (colliderOffset != engine::kZero) position += car->transform().TransformVector(colliderOffset);
  if (lifterOffset != engine::kZero) position += self.TransformVector(lifterOffset);

  const float spin = visualSpinSpeed * dt;
  if (spin != 0) {
    const engine::Quaternion turn = engine::AngleAxis(spin, engine::kRight);
    if (engine::Transform* rim = wheelRenderer.get()) rim->SetLocalRotation(rim->localRotation() * turn);
    if (engine::Transform* shaft = driveShaft.get()) shaft->SetLocalRotation(shaft->localRotation() * turn);
  }

  camberMax_.Set(common.WheelCamberMax * engine::kDeg2Rad);
  camberStep_.Set(common.WheelCamberChangeSpeed * dt * engine::kDeg2Rad);
  const engine::Quaternion rotation = PoseRotation(self.localRotation(), camberTarget, steerAngle,
                                                   camberMax_, camberStep_, halfSteer_);
  if (parent) {
    // The car's objects are unscaled, so the parent's frame is its rotation and position.
    self.SetLocalPositionAndRotation(frame.toParent * (position - frame.position), rotation);
  } else {
    self.SetPositionAndRotation(position, rotation);
  }

  wasBraking = car->braking;
}

}  // namespace kolvex
