/*
 * Turns the pushes a body receives into motion of its Transform. Forces and torques only pile up
 * in accumulators; Integrate spends them once per step, updates the velocities, moves the pose
 * through MoveOn and empties the accumulators. Centre of mass and inertia come from the solid
 * boxes that belong to the body, unless set by hand, and are cached against a shared stamp.
 * PresentAhead shows an extrapolated pose between steps using the same MoveOn, and RestoreStepPose
 * has to undo it before the next step reads the Transform.
 */
#include "engine/physics/rigidbody.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/transform.h"

namespace engine {

namespace physics_internal {
// Shared by all bodies: a cached centre of mass or inertia holds only while its own stamp equals
// this one. Counting starts at 1, so the 0 that SetMass stores never matches.
uint64_t g_massStamp = 1;
void InvalidateMassProperties() { ++g_massStamp; }
}  // namespace physics_internal

namespace {
bool IsFinite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool IsFinite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
}  // namespace

Rigidbody::~Rigidbody() {
  if (registered_) {
    // Find rather than Get, so that destroying a body during shutdown does not make a new world.
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->Unregister(*this);
  }
}

void Rigidbody::OnEnable() { PhysicsWorld::Get().Register(*this); }

void Rigidbody::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->Unregister(*this);
}

bool Rigidbody::Finite(const glm::vec3& v, const char* what) {
  if (IsFinite(v)) return true;
  // One warning per body, whatever value came first; later bad values are dropped silently, so a
  // bad input every frame cannot flood the log.
  if (!warnedNonFinite_) {
    warnedNonFinite_ = true;
    Log::Warning("Rigidbody of '{}': {} ({}, {}, {}) is not finite and was ignored",
                 gameObject().name(), what, v.x, v.y, v.z);
  }
  return false;
}

void Rigidbody::SetMass(float mass) {
  if (!std::isfinite(mass)) return;
  // The floor keeps the divisions by mass in Integrate finite for zero or negative input.
  mass_ = std::max(mass, 1e-7f);
  // The derived inertia scales with mass, so this body's cache is dropped. The centre of mass is
  // weighted by box volume, not mass, and stays valid.
  inertiaStamp_ = 0;
}

void Rigidbody::SetDrag(float drag) {
  if (std::isfinite(drag)) drag_ = std::max(drag, 0.0f);
}

void Rigidbody::SetAngularDrag(float drag) {
  if (std::isfinite(drag)) angularDrag_ = std::max(drag, 0.0f);
}

void Rigidbody::SetMaxAngularVelocity(float w) {
  // Only NaN is refused: infinity is a valid way to have no cap.
  if (!std::isnan(w)) maxAngularVelocity_ = std::max(w, 0.0f);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  isKinematic_ = kinematic;
  // Pushes queued while the body was dynamic must not fire when it becomes dynamic again.
  if (kinematic) ClearAccumulators();
}

template <class F>
void Rigidbody::ForEachSolidBox(F&& f) const {
  // Which boxes move with this body (not with a body below it) changes only with the hierarchy:
  // objects and components coming and going, parents and sibling order. They are kept, inactive
  // ones too, in the order a search of the children finds them; being shown, enabled and solid
  // is read each time.
  const uint64_t hierarchy = detail::HierarchyVersion();
  if (boxesHierarchy_ != hierarchy) {
    std::vector<BoxCollider*> boxes;
    gameObject().GetComponentsInChildren(boxes, true);
    bodyBoxes_.clear();
    for (BoxCollider* b : boxes) {
      Rigidbody* owner = nullptr;
      // The nearest body at or above the box owns it, so a box under a child body counts for the
      // child and not for this one.
      for (Transform* t = &b->transform(); t && !owner; t = t->parent()) {
        owner = t->gameObject().GetComponent<Rigidbody>();
      }
      if (owner == this) bodyBoxes_.emplace_back(b);
    }
    boxesHierarchy_ = hierarchy;
  }
  for (const Ref<BoxCollider>& r : bodyBoxes_) {
    BoxCollider* b = r.get();
    if (!b || !b->gameObject().activeInHierarchy() || b->isTrigger() || !b->enabled()) continue;
    f(*b);
  }
}

// Volume-weighted mean of the box centres in this body's local space. Boxes of volume 1 at x = 0
// and 3 at x = 4 give 12 / 4 = 3. A change to a box shows only once the stamp has moved on.
glm::vec3 Rigidbody::centerOfMass() const {
  if (comSet_) return com_;
  if (comStamp_ == physics_internal::g_massStamp) return cachedCom_;
  comStamp_ = physics_internal::g_massStamp;
  cachedCom_ = glm::vec3(0.0f);
  glm::vec3 sum(0.0f);
  float total = 0;
  int count = 0;
  glm::vec3 plain(0.0f);
  const Transform& self = transform();
  ForEachSolidBox([&](BoxCollider& b) {
    const glm::vec3 c = self.InverseTransformPoint(b.transform().TransformPoint(b.center()));
    const glm::vec3 s = glm::abs(b.size() * b.transform().lossyScale());
    const float v = s.x * s.y * s.z;
    sum += c * v;
    total += v;
    plain += c;
    ++count;
  });
  // Boxes that are all flat have no volume to weigh by, so their centres are averaged evenly. With
  // no boxes the result stays at the local origin.
  if (total > 0) {
    cachedCom_ = sum / total;
  } else if (count > 0) {
    cachedCom_ = plain / static_cast<float>(count);
  }
  return cachedCom_;
}

void Rigidbody::SetCenterOfMass(const glm::vec3& local) {
  if (!IsFinite(local)) return;
  com_ = local;
  // From here on the given point wins over the boxes, and stamp changes no longer matter.
  comSet_ = true;
}

glm::vec3 Rigidbody::worldCenterOfMass() const { return transform().TransformPoint(centerOfMass()); }

// Treats the body as one solid box that encloses the corners of all its boxes in local space, gaps
// included. With mass 12 and extents 1, 2, 3, k is 1 and the moments are 13, 10 and 5.
glm::vec3 Rigidbody::inertiaTensor() const {
  if (inertiaSet_) return inertia_;
  if (inertiaStamp_ == physics_internal::g_massStamp) return cachedInertia_;
  inertiaStamp_ = physics_internal::g_massStamp;
  glm::vec3 lo(std::numeric_limits<float>::infinity());
  glm::vec3 hi(-std::numeric_limits<float>::infinity());
  const Transform& self = transform();
  bool any = false;
  ForEachSolidBox([&](BoxCollider& b) {
    const glm::vec3 h = b.size() * 0.5f;
    for (int i = 0; i < 8; ++i) {
      // The three bits of i pick the signs: i = 5 gives +x, -y, +z.
      const glm::vec3 corner = b.center() + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y,
                                                      i & 4 ? h.z : -h.z);
      const glm::vec3 l = self.InverseTransformPoint(b.transform().TransformPoint(corner));
      lo = glm::min(lo, l);
      hi = glm::max(hi, l);
    }
    any = true;
  });
  if (!any) return cachedInertia_ = glm::vec3(1.0f);
  const glm::vec3 s = hi - lo;
  const float k = mass_ / 12.0f;
  return cachedInertia_ = glm::max(glm::vec3(k * (s.y * s.y + s.z * s.z), k * (s.x * s.x + s.z * s.z),
                            k * (s.x * s.x + s.y * s.y)),
                  glm::vec3(1e-4f));
}

void Rigidbody::SetInertiaTensor(const glm::vec3& moments) {
  // Zero moments are accepted here; ApplyInverseInertia raises them before dividing.
  if (!IsFinite(moments) || moments.x < 0 || moments.y < 0 || moments.z < 0) return;
  inertia_ = moments;
  inertiaSet_ = true;
}

void Rigidbody::SetInertiaTensorRotation(const glm::quat& q) {
  // A quaternion of almost no length has no direction to normalize.
  if (!IsFinite(q) || glm::length(q) < 1e-6f) return;
  inertiaRotation_ = glm::normalize(q);
}

void Rigidbody::SetVelocity(const glm::vec3& v) {
  if (Finite(v, "velocity")) velocity_ = v;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
  if (Finite(w, "angular velocity")) angularVelocity_ = w;
}

glm::vec3 Rigidbody::position() const { return transform().position(); }
glm::quat Rigidbody::rotation() const { return transform().rotation(); }

void Rigidbody::SetPosition(const glm::vec3& p) {
  // Takes effect on the Transform at once, while MovePosition waits for the next Integrate.
  if (Finite(p, "position")) transform().SetPosition(p);
}

void Rigidbody::SetRotation(const glm::quat& q) {
  if (IsFinite(q) && glm::length(q) > 1e-6f) transform().SetRotation(q);
}

void Rigidbody::MovePosition(const glm::vec3& p) {
  if (!Finite(p, "position")) return;
  movePosition_ = p;
  hasMovePosition_ = true;
}

void Rigidbody::MoveRotation(const glm::quat& q) {
  if (!IsFinite(q) || glm::length(q) < 1e-6f) return;
  moveRotation_ = glm::normalize(q);
  hasMoveRotation_ = true;
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (!Finite(force, "force") || isKinematic_) return;
  switch (mode) {
    case ForceMode::Force: force_ += force; break;
    case ForceMode::Acceleration: acceleration_ += force; break;
    case ForceMode::Impulse: impulse_ += force; break;
    case ForceMode::VelocityChange: velocityChange_ += force; break;
  }
}

void Rigidbody::AddRelativeForce(const glm::vec3& localForce, ForceMode mode) {
  AddForce(transform().TransformDirection(localForce), mode);
}

void Rigidbody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint,
                                   ForceMode mode) {
  // Both inputs are checked before anything is queued, so a bad point cannot leave the force
  // applied without its torque.
  if (!Finite(force, "force") || !Finite(worldPoint, "force position") || isKinematic_) return;
  AddForce(force, mode);
  // A force of 10 along y, applied 2 along x from the centre of mass, gives a torque of 20 about
  // z.
  AddTorque(glm::cross(worldPoint - worldCenterOfMass(), force), mode);
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  if (!Finite(torque, "torque") || isKinematic_) return;
  switch (mode) {
    case ForceMode::Force: torque_ += torque; break;
    case ForceMode::Acceleration: angularAcceleration_ += torque; break;
    case ForceMode::Impulse: angularImpulse_ += torque; break;
    case ForceMode::VelocityChange: angularVelocityChange_ += torque; break;
  }
}

void Rigidbody::AddRelativeTorque(const glm::vec3& localTorque, ForceMode mode) {
  AddTorque(transform().TransformDirection(localTorque), mode);
}

glm::vec3 Rigidbody::GetPointVelocity(const glm::vec3& worldPoint) const {
  // A body at rest (a kinematic one posed by hand) moves no point: no centre of mass to work out.
  if (velocity_ == glm::vec3(0.0f) && angularVelocity_ == glm::vec3(0.0f)) return glm::vec3(0.0f);
  return PointVelocityAbout(worldPoint, worldCenterOfMass());
}

glm::vec3 Rigidbody::GetRelativePointVelocity(const glm::vec3& localPoint) const {
  return GetPointVelocity(transform().TransformPoint(localPoint));
}

// Turns the vector into the frame of the principal moments, divides per axis there and turns the
// result back to world space.
glm::vec3 Rigidbody::ApplyInverseInertia(const glm::vec3& worldVector) const {
  const glm::vec3 moments = glm::max(inertiaTensor(), glm::vec3(1e-7f));
  const glm::quat r = rotation() * inertiaRotation_;
  const glm::vec3 local = glm::conjugate(r) * worldVector;
  return r * (local / moments);
}

void Rigidbody::ClearAccumulators() {
  force_ = acceleration_ = impulse_ = velocityChange_ = glm::vec3(0.0f);
  torque_ = angularAcceleration_ = angularImpulse_ = angularVelocityChange_ = glm::vec3(0.0f);
  springForce_ = springTorque_ = glm::vec3(0.0f);
}

void Rigidbody::Integrate(float dt, const glm::vec3& gravity) {
  Transform& t = transform();
  if (isKinematic_ && !hasMovePosition_ && !hasMoveRotation_) {
    // A kinematic body goes where it is put: without a move asked for, nothing to do.
    ClearAccumulators();
    return;
  }
  glm::vec3 pos = t.position();
  glm::quat rot = t.rotation();

  if (isKinematic_) {
    // A kinematic body goes where it is put; a MovePosition gives it the velocity of the move.
    if (hasMovePosition_) {
      // The velocity that covers the move in one step: 0.5 units in 0.02 s gives 25.
      velocity_ = (movePosition_ - pos) / dt;
      pos = movePosition_;
    }
    if (hasMoveRotation_) {
      glm::quat d = moveRotation_ * glm::conjugate(rot);
      // q and -q are the same rotation; a positive w selects the shorter way round. With w = -0.5
      // the angle would be 240 degrees, after the flip it is 120.
      if (d.w < 0) d = -d;
      // Rounding can push w just past 1, where acos returns NaN.
      const float angle = 2.0f * std::acos(std::clamp(d.w, -1.0f, 1.0f));
      const glm::vec3 axis(d.x, d.y, d.z);
      const float s = glm::length(axis);
      angularVelocity_ = s > 1e-7f ? axis / s * (angle / dt) : glm::vec3(0.0f);
      rot = moveRotation_;
    }
    if (hasMovePosition_ || hasMoveRotation_) t.SetPositionAndRotation(pos, rot);
    hasMovePosition_ = hasMoveRotation_ = false;
    ClearAccumulators();
    return;
  }

  const float m = mass_;
  // Only the continuous modes scale with dt, and only force and impulse divide by mass. For mass 2
  // and dt 0.02, a value of 10 adds 0.1 as Force, 0.2 as Acceleration, 5 as Impulse and 10 as
  // VelocityChange.
  glm::vec3 dv = (force_ + springForce_) / m * dt + acceleration_ * dt + impulse_ / m + velocityChange_;
  if (useGravity_) dv += gravity * dt;
  const glm::vec3 dw = ApplyInverseInertia(torque_ + springTorque_) * dt +
                       angularAcceleration_ * dt + ApplyInverseInertia(angularImpulse_) +
                       angularVelocityChange_;
  // Each queued push counts for one step only, so a lasting force must be added again every step.
  ClearAccumulators();

  velocity_ += dv;
  angularVelocity_ += dw;
  // Clamped at zero so that strong drag stops the body instead of reversing it: drag 60 at dt 0.02
  // would give a factor of -0.2.
  velocity_ *= std::max(0.0f, 1.0f - drag_ * dt);
  angularVelocity_ *= std::max(0.0f, 1.0f - angularDrag_ * dt);
  const float w = glm::length(angularVelocity_);
  if (w > maxAngularVelocity_ && w > 0) angularVelocity_ *= maxAngularVelocity_ / w;
  // Freezing comes after all velocity changes, so nothing queued can leak into a frozen world
  // axis.
  if (constraints_ & kFreezePositionX) velocity_.x = 0;
  if (constraints_ & kFreezePositionY) velocity_.y = 0;
  if (constraints_ & kFreezePositionZ) velocity_.z = 0;
  if (constraints_ & kFreezeRotationX) angularVelocity_.x = 0;
  if (constraints_ & kFreezeRotationY) angularVelocity_.y = 0;
  if (constraints_ & kFreezeRotationZ) angularVelocity_.z = 0;
  // Finite inputs can still overflow when summed. The body is stopped here before a bad value
  // reaches its Transform, and the vector passed on is the one at fault.
  if (!IsFinite(velocity_) || !IsFinite(angularVelocity_)) {
    Finite(IsFinite(velocity_) ? angularVelocity_ : velocity_, "velocity after the step");
    velocity_ = angularVelocity_ = glm::vec3(0.0f);
  }

  // Semi-implicit: the new velocities move the body.
  glm::vec3 next;
  MoveOn(dt, pos, rot, next);
  // On a dynamic body a requested move replaces the integrated pose but leaves the velocities
  // alone.
  if (hasMovePosition_) next = movePosition_;
  if (hasMoveRotation_) rot = moveRotation_;
  hasMovePosition_ = hasMoveRotation_ = false;
  t.SetPositionAndRotation(next, rot);
}

// Changes no state of the body, which lets PresentAhead reuse it. With the centre of mass at local
// x = 1 and no linear velocity, a half turn about z carries the origin from x = 0 to x = 2 while
// the centre stays at 1.
void Rigidbody::MoveOn(float dt, const glm::vec3& pos, glm::quat& rot, glm::vec3& next) const {
  // The centre of mass moves along the velocity and the body turns about it.
  const glm::vec3 com = centerOfMass();
  glm::vec3 comWorld = pos + rot * com;
  comWorld += velocity_ * dt;
  const float wl = glm::length(angularVelocity_);
  // The angular velocity is in world axes, so the turn multiplies from the left. Normalizing stops
  // rounding from building up over many steps.
  if (wl > 0) rot = glm::normalize(glm::angleAxis(wl * dt, angularVelocity_ / wl) * rot);
  next = comWorld - rot * com;
  // Frozen axes hold the object where it is, also when it turns about an offset centre of mass.
  if (constraints_ & kFreezePositionX) next.x = pos.x;
  if (constraints_ & kFreezePositionY) next.y = pos.y;
  if (constraints_ & kFreezePositionZ) next.z = pos.z;
}

void Rigidbody::PresentAhead(float ahead) {
  // Extrapolation must start from the step's pose, or repeated calls would add up.
  if (stepPose_.held) RestoreStepPose();
  // Written as a negation so that a NaN time is refused too.
  if (interpolation_ != RigidbodyInterpolation::Extrapolate || isKinematic_ || !registered_ || !(ahead > 0)) {
    return;
  }
  if (velocity_ == glm::vec3(0.0f) && angularVelocity_ == glm::vec3(0.0f)) return;
  Transform& t = transform();
  // Where a step of that length would move it.
  glm::quat turned = t.rotation();
  glm::vec3 shown;
  MoveOn(ahead, t.position(), turned, shown);
  if (!IsFinite(shown) || !IsFinite(turned)) return;
  stepPose_.localPosition = t.localPosition();
  stepPose_.localRotation = t.localRotation();
  t.SetPositionAndRotation(shown, turned);
  // Worked out now, so that any later move turns the pose version (a dirty pose does not count
  // the changes made to it).
  (void)t.position();
  stepPose_.shownVersion = t.poseVersion();
  stepPose_.held = true;
}

void Rigidbody::RestoreStepPose() {
  if (!stepPose_.held) return;
  // Cleared before the version test, so a pose dropped because the object was moved is not put
  // back by a later call.
  stepPose_.held = false;
  Transform& t = transform();
  if (t.poseVersion() != stepPose_.shownVersion) return;  // moved since: that pose stands
  t.RestoreLocalPose(stepPose_.localPosition, stepPose_.localRotation);
}

}  // namespace engine
