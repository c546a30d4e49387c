// The car's own contact handling with the track ("Ground") and the track-side obstacles
// ("Obstacle"): each step the body box is swept against the ground and the volume box against the
// obstacles along the step's motion. The overlap test casts 24 rays along the box's twelve edges
// (two per edge, one from each end), so a box that only straddles a thin surface inside a face is
// not seen. A hit pushes the body out, cancels the motion into the surface, and adds bounce,
// sliding friction and torque.

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/layers.h"
#include "engine/math.h"
#include "engine/physics/physics.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "vehicle/car_movement.h"

namespace kolvex {

using engine::Vector3;

namespace {

constexpr float kDepenetrationStep = 0.01f;

// The layer names are project settings, fixed for the life of the program.
int GroundMask() {
  static const int mask = engine::LayerMask::GetMask("Ground");
  return mask;
}
int ObstacleMask() {
  static const int mask = engine::LayerMask::GetMask("Obstacle");
  return mask;
}
// Angles (degrees) and angular speeds (rad/s) below which a contact gives no torque.
constexpr float kTorqueMinAngle = 0.1f;
constexpr float kTorqueBounceMinSpeed = 0.0017453292f;

struct EdgeRay {
  int sx, sy, sz;  // the corner
  int axis;        // 0 x, 1 y, 2 z
  int sign;        // direction along the axis
};

// Two rays per edge, from each end toward the other; the z edges first, then x, then y.
constexpr std::array<EdgeRay, 8> kRaysZ{{{-1, +1, -1, 2, +1}, {-1, +1, +1, 2, -1},
                                         {+1, +1, -1, 2, +1}, {+1, +1, +1, 2, -1},
                                         {-1, -1, -1, 2, +1}, {-1, -1, +1, 2, -1},
                                         {+1, -1, -1, 2, +1}, {+1, -1, +1, 2, -1}}};
constexpr std::array<EdgeRay, 8> kRaysX{{{+1, +1, +1, 0, -1}, {-1, +1, +1, 0, +1},
                                         {+1, -1, +1, 0, -1}, {-1, -1, +1, 0, +1},
                                         {+1, +1, -1, 0, -1}, {-1, +1, -1, 0, +1},
                                         {+1, -1, -1, 0, -1}, {-1, -1, -1, 0, +1}}};
constexpr std::array<EdgeRay, 8> kRaysY{{{-1, -1, +1, 1, +1}, {-1, +1, +1, 1, -1},
                                         {+1, -1, +1, 1, +1}, {+1, +1, +1, 1, -1},
                                         {-1, -1, -1, 1, +1}, {-1, +1, -1, 1, -1},
                                         {+1, -1, -1, 1, +1}, {+1, +1, -1, 1, -1}}};

Vector3 Axis(int axis, int sign) {
  Vector3 v = engine::kZero;
  v[axis] = static_cast<float>(sign);
  return v;
}

void FillRays(const engine::BoxCollider& box, const Vector3& offset,
              const std::array<EdgeRay, 8>& table, std::array<engine::Ray, 8>& out) {
  for (size_t i = 0; i < table.size(); ++i) {
    const EdgeRay& e = table[i];
    out[i] = CarMovement::FaceRay(box, offset, e.sx, e.sy, e.sz, Axis(e.axis, e.sign));
  }
}

bool CastList(const std::array<engine::Ray, 8>& rays, float length, int mask,
              const engine::Collider* only, engine::RaycastHit& hit) {
  for (const engine::Ray& ray : rays) {
    const bool found = only ? only->Raycast(ray, hit, length)
                            : engine::Physics::Raycast(ray, hit, length, mask);
    if (found) return true;
  }
  return false;
}

}  // namespace

engine::Ray CarMovement::FaceRay(const engine::BoxCollider& box, const Vector3& offset, int sx,
                                 int sy, int sz, const Vector3& direction) {
  const Vector3 half = box.size() * 0.5f;
  const Vector3 corner =
      box.center() + Vector3(static_cast<float>(sx) * half.x, static_cast<float>(sy) * half.y,
                             static_cast<float>(sz) * half.z);
  const engine::Transform& t = box.transform();
  return engine::Ray(t.TransformPoint(corner) + offset,
                     engine::Normalized(t.TransformDirection(direction)));
}

bool CarMovement::BoxOverlapRays(const engine::BoxCollider& box, const Vector3& offset,
                                 int layerMask, const engine::Collider* only,
                                 engine::RaycastHit& hit) {
  FillRays(box, offset, kRaysZ, raysZ_);
  FillRays(box, offset, kRaysX, raysX_);
  FillRays(box, offset, kRaysY, raysY_);
  const Vector3 size = box.size();
  return CastList(raysZ_, size.z, layerMask, only, hit) ||
         CastList(raysX_, size.x, layerMask, only, hit) ||
         CastList(raysY_, size.y, layerMask, only, hit);
}

int CarMovement::MaxDepenetrationSteps(const engine::BoxCollider& box, const Vector3& d) {
  // Moving the box by its own diagonal plus the step's displacement takes it clear of any
  // collider that its edges can cross from outside; a collider it cannot leave along the normal
  // (one that encloses it) would otherwise keep the walk going for ever.
  const float reach = engine::Magnitude(box.size()) + engine::Magnitude(d);
  return static_cast<int>(std::ceil(reach / kDepenetrationStep)) + 1;
}

bool CarMovement::SweepBox(const engine::BoxCollider& box, const Vector3& d, int layerMask,
                           SweepResult& result) {
  result.collider.reset();
  result.normal = engine::kZero;
  result.depenetration = engine::kZero;
  const float distance = engine::Magnitude(d);
  if (!std::isfinite(distance)) return false;
  const Vector3 size = box.size();
  if (!(size.x > 0 && size.y > 0 && size.z > 0)) return false;

  // Nothing of the mask near the whole swept box: no ray of any test can hit. One box query
  // instead of up to 24 rays per test keeps a car in free space cheap.
  const engine::Transform& t = box.transform();
  const engine::Quaternion rotation = t.rotation();
  const Vector3 dLocal = engine::Inverse(rotation) * d;
  const Vector3 half = (engine::Scale(size, t.lossyScale()) +
                        Vector3(std::abs(dLocal.x), std::abs(dLocal.y), std::abs(dLocal.z))) *
                       0.5f;
  std::array<engine::RaycastHit, 1> near;
  if (engine::Physics::BoxCastNonAlloc(t.TransformPoint(box.center()) + d * 0.5f, half, engine::kUp,
                                       near, rotation, 0.0f, layerMask) == 0) {
    return false;
  }

  // A step that does not move tests the box where it stands, once.
  const int n = static_cast<int>(std::min(std::ceil(distance / size.y), 1024.0f));
  bool found = false;
  for (int i = 0; i <= n && !found; ++i) {
    const float f = n == 0 ? 0.0f : engine::Clamp01(static_cast<float>(i) / static_cast<float>(n));
    found = BoxOverlapRays(box, d * f, layerMask, nullptr, sweepHit_);
  }
  if (!found) return false;

  const engine::Collider* hitCollider = sweepHit_.collider.get();
  if (!hitCollider) return false;
  result.collider = sweepHit_.collider;
  result.normal = engine::Normalized(sweepHit_.normal);

  Vector3 depenetration = engine::kZero;
  engine::RaycastHit probe;
  const int maxSteps = MaxDepenetrationSteps(box, d);
  int steps = 0;
  while (BoxOverlapRays(box, d + depenetration, layerMask, hitCollider, probe)) {
    if (++steps > maxSteps) {
      // Stuck inside: no position correction; the contact forces still apply.
      result.depenetration = engine::kZero;
      return true;
    }
    depenetration += result.normal * kDepenetrationStep;
  }
  // The last offset that still touched.
  result.depenetration = depenetration - result.normal * kDepenetrationStep;
  return true;
}

Vector3 CarMovement::TorqueForAngularChange(const Vector3& deltaOmega) const {
  const engine::Rigidbody& rb = *body;
  const engine::Quaternion q = transform().rotation() * rb.inertiaTensorRotation();
  return q * (rb.inertiaTensor() * (engine::Inverse(q) * deltaOmega));
}

void CarMovement::ResolveGroundCollision() {
  engine::BoxCollider* box = bodyCollider.get();
  engine::Rigidbody* rb = body.get();
  if (!box || !rb) return;
  const CarStatsCommon& c = *carStatsCommon;
  const float dt = engine::Time::deltaTime();
  if (!(dt > 0)) return;
  const Vector3 d = velocity * dt;
  SweepResult sweep;
  if (!SweepBox(*box, d, GroundMask(), sweep)) return;
  const Vector3 n = sweep.normal;
  if (engine::Magnitude(sweep.depenetration) > kDepenetrationStep) {
    rb->SetPosition(rb->position() + d + sweep.depenetration);
  }
  const float m = rb->mass();
  const Vector3 fp = engine::Project(totalForce, n);
  const Vector3 vn = engine::Project(velocity, n);
  const Vector3 vt = engine::ProjectOnPlane(velocity, n);

  Vector3 stop;
  Vector3 bounce = engine::kZero;
  if (engine::Dot(n, velocity) <= 0) {
    stop = -(m * vn / dt + fp);
    bounce = stop * c.groundCollisionBounciness;
  } else {
    stop = -fp;
  }
  const Vector3 up = box->transform().up();
  Vector3 friction = engine::kZero;
  // Sliding friction only for a car on its side or roof.
  if (engine::Dot(up, n) <= 0) {
    friction = engine::ClampMagnitude(
        -(c.collisionFriction * engine::Magnitude(stop)) * engine::Normalized(vt),
        m * engine::Magnitude(vt) / dt);
  }
  const Vector3 contact = friction + stop + bounce;
  extraForce += contact;

  const Vector3 a = engine::Cross(up, n);
  const Vector3 torqueAxis = engine::Dot(stop, up) * a;
  Vector3 push = engine::kZero;
  if (engine::Angle(up, n) > kTorqueMinAngle) {
    push = engine::Normalized(torqueAxis) *
           (engine::Magnitude(stop) + engine::Magnitude(bounce)) * c.groundCollisionLever;
  }
  Vector3 spinBack = engine::kZero;
  if (engine::Dot(torqueAxis, angularVelocity) < 0) {
    const Vector3 w = engine::Project(angularVelocity, torqueAxis);
    const float b = engine::Magnitude(w) > kTorqueBounceMinSpeed ? c.groundCollisionTorqueBounciness : 0.0f;
    spinBack = TorqueForAngularChange(-(1 + b) * w / dt);
  }
  extraTorque += push + spinBack;
  OnGroundHit.Raise(engine::Magnitude(contact), engine::Magnitude(vt));
}

void CarMovement::ResolveObstacleCollision() {
  engine::BoxCollider* box = volumeCollider.get();
  engine::Rigidbody* rb = body.get();
  if (!box || !rb) return;
  const CarStatsCommon& c = *carStatsCommon;
  const float dt = engine::Time::deltaTime();
  if (!(dt > 0)) return;
  const Vector3 d = velocity * dt;
  SweepResult sweep;
  if (!SweepBox(*box, d, ObstacleMask(), sweep)) return;
  if (engine::Magnitude(sweep.depenetration) > kDepenetrationStep) {
    rb->SetPosition(rb->position() + d + sweep.depenetration);
  }
  const float m = rb->mass();
  // The wall's normal in the road's plane, deliberately not made unit again.
  const Vector3 n = engine::ProjectOnPlane(sweep.normal, groundNormal);
  const Vector3 vn = engine::Project(velocity, n);
  const Vector3 vt = engine::ProjectOnPlane(engine::ProjectOnPlane(velocity, n), groundNormal);

  Vector3 stop = -m * vn / dt;
  Vector3 bounce = engine::kZero;
  if (engine::Dot(n, velocity) <= 0) {
    bounce = stop * c.obstacleCollisionBounciness;
  } else {
    stop = engine::kZero;
  }
  const Vector3 friction = engine::ClampMagnitude(
      -(c.collisionFriction * engine::Magnitude(stop)) * engine::Normalized(vt),
      m * engine::Magnitude(vt) / dt);
  const Vector3 contact = friction + bounce + stop;
  extraForce += contact;

  const Vector3 right = engine::ProjectOnPlane(box->transform().right(), groundNormal);
  const Vector3 a = engine::Cross(right, n);
  const Vector3 torqueAxis = engine::Dot(stop, right) * a;
  Vector3 push = engine::kZero;
  if (engine::Angle(right, n) > kTorqueMinAngle) {
    push = engine::Normalized(torqueAxis) * engine::Magnitude(stop) * c.obstacleCollisionLever *
           c.obstacleCollisionTorqueBounciness;
  }
  // Driving into a wall at low speed turns the car away along it.
  const float j = -engine::Dot(
      engine::Normalized(groundTransform->forward() * (longitudinalForce + boostForce)),
      engine::Normalized(stop));
  if (j > 0 && std::abs(speed) < c.obstacleSlideSpeed) {
    push += j * c.obstacleSlideTorque * engine::Normalized(push);
  }
  Vector3 spinBack = engine::kZero;
  if (engine::Dot(torqueAxis, angularVelocity) < 0) {
    const Vector3 w = engine::Project(angularVelocity, torqueAxis);
    const float b = engine::Magnitude(w) > kTorqueBounceMinSpeed ? c.obstacleCollisionTorqueBounciness : 0.0f;
    spinBack = TorqueForAngularChange(-(1 + b) * w / dt);
  }
  extraTorque += spinBack + push;
  OnObstacleHit.Raise(engine::Magnitude(contact), engine::Magnitude(vt));
}

}  // namespace kolvex
