/*
 * Settles which body a wheel belongs to, how much of that body's mass it carries and where it
 * stands in the world. sprungMass finds the body through attachedRigidbody, gathers the registered
 * wheels that resolve to the same body and passes their positions to BalanceWeights, whose shares
 * it scales by the body's mass. The world pose combines the collider's present transform with the
 * stored extension and spin, which are only read here. Enabling and disabling a wheel enters it in
 * and removes it from the physics world's list.
 */
#include "engine/physics/wheel_collider.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/game_object.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/transform.h"

namespace engine {

WheelCollider::~WheelCollider() {
  if (registered_) {
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->Unregister(*this);
  }
}

void WheelCollider::OnEnable() { PhysicsWorld::Get().Register(*this); }

void WheelCollider::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->Unregister(*this);
}

void WheelCollider::SetRadius(float r) {
  if (std::isfinite(r)) radius_ = std::max(r, 0.0f);
}

void WheelCollider::SetSuspensionDistance(float d) {
  if (std::isfinite(d)) suspensionDistance_ = std::max(d, 0.0f);
}

// Taken whole or not at all: one non-finite member leaves the previous spring in place.
void WheelCollider::SetSuspensionSpring(const JointSpring& spring) {
  if (!std::isfinite(spring.spring) || !std::isfinite(spring.damper) ||
      !std::isfinite(spring.targetPosition)) {
    return;
  }
  spring_.spring = std::max(spring.spring, 0.0f);
  spring_.damper = std::max(spring.damper, 0.0f);
  spring_.targetPosition = std::clamp(spring.targetPosition, 0.0f, 1.0f);
}

// Zero counts as a set mass too; only ResetSprungMass brings back the computed share.
void WheelCollider::SetSprungMass(float mass) {
  if (std::isfinite(mass)) sprungMassSet_ = std::max(mass, 0.0f);
}

void WheelCollider::ConfigureVehicleSubsteps(float, int, int) {}

Rigidbody* WheelCollider::attachedRigidbody() const {
  PhysicsWorld* physics = PhysicsWorld::Find();
  const uint64_t hierarchy = detail::HierarchyVersion();
  const uint64_t bodies = physics ? physics->impl().bodyEpoch : 0;
  // A null answer is cached as well, so a wheel without a body doesn't walk its parents again
  // until either version changes.
  if (cachedHierarchy_ == hierarchy && cachedBodyEpoch_ == bodies) return cachedBody_.get();
  Rigidbody* found = nullptr;
  // The nearest body wins, starting at the wheel's own object. With a physics world present, an
  // unregistered body is passed over and the search goes on upwards.
  for (Transform* t = &transform(); t && !found; t = t->parent()) {
    Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>();
    if (rb && (rb->registered_ || !physics)) found = rb;
  }
  cachedBody_ = Ref<Rigidbody>(found);
  cachedHierarchy_ = hierarchy;
  cachedBodyEpoch_ = bodies;
  return found;
}

float WheelCollider::sprungMass() const {
  if (sprungMassSet_) return *sprungMassSet_;
  Rigidbody* body = attachedRigidbody();
  if (!body) return 0;
  // The wheels of this body, each at its top in the body's frame.
  std::vector<const WheelCollider*> set;
  if (PhysicsWorld* w = PhysicsWorld::Find()) {
    for (const Ref<WheelCollider>& r : w->impl().wheels) {
      const WheelCollider* wheel = r.get();
      if (wheel && wheel->registered_ && wheel->attachedRigidbody() == body) set.push_back(wheel);
    }
  }
  // A wheel that isn't registered still needs an entry of its own, or weight[self] would be
  // another wheel's share.
  if (std::find(set.begin(), set.end(), this) == set.end()) set.push_back(this);
  const size_t n = set.size();
  const Transform& bt = body->transform();
  std::vector<glm::vec2> p(n);
  size_t self = 0;
  for (size_t i = 0; i < n; ++i) {
    // Measured in the body's frame, like centerOfMass, so the shares don't depend on how the body
    // is tilted; height is dropped.
    const glm::vec3 l = bt.InverseTransformPoint(set[i]->transform().TransformPoint(set[i]->center_));
    p[i] = {l.x, l.z};
    if (set[i] == this) self = i;
  }
  const glm::vec3 c = body->centerOfMass();
  const std::vector<double> weight = physics_internal::BalanceWeights(p, {c.x, c.z});
  return body->mass() * static_cast<float>(weight[self]);
}

namespace physics_internal {

// Finds the smallest weights, in the least-squares sense, that sum to 1 and put the weighted mean
// of the points at c. Four wheels at x = ±1, z = ±1 with c = (0, 0.5) give y = (0.25, 0, 0.125),
// so 0.375 for each wheel at z = 1 and 0.125 for each at z = -1.
std::vector<double> BalanceWeights(const std::vector<glm::vec2>& p, const glm::vec2& c) {
  const size_t n = p.size();
  std::vector<double> weight(n, n ? 1.0 / static_cast<double>(n) : 0.0);
  if (n == 0) return weight;
  // w = Aᵀ(AAᵀ)⁻¹b with the rows 1, x, z of A; fewer rows where the points stand on a line.
  auto solve = [&](int rows, const int* which) {
    auto a = [&](int r, size_t i) -> double { return r == 0 ? 1.0 : (r == 1 ? p[i].x : p[i].y); };
    const double b[3] = {1.0, c.x, c.y};
    double m[3][3] = {};
    for (int r = 0; r < rows; ++r) {
      for (int s = 0; s < rows; ++s) {
        for (size_t i = 0; i < n; ++i) m[r][s] += a(which[r], i) * a(which[s], i);
      }
    }
    double y[3] = {};
    if (rows == 1) {
      if (std::abs(m[0][0]) < 1e-9) return false;
      y[0] = b[which[0]] / m[0][0];
    } else if (rows == 2) {
      const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
      // Too close to singular to divide by; weight is still untouched, so the caller can try other
      // rows.
      if (std::abs(det) < 1e-9) return false;
      y[0] = (b[which[0]] * m[1][1] - m[0][1] * b[which[1]]) / det;
      y[1] = (m[0][0] * b[which[1]] - m[1][0] * b[which[0]]) / det;
    } else {
      const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
      if (std::abs(det) < 1e-9) return false;
      double inv[3][3];
      inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
      inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
      inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
      inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
      inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
      inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
      inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
      inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
      inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
      for (int r = 0; r < 3; ++r) {
        for (int s = 0; s < 3; ++s) y[r] += inv[r][s] * b[which[s]];
      }
    }
    std::vector<double> w(n);
    double total = 0;
    for (size_t i = 0; i < n; ++i) {
      double v = 0;
      for (int r = 0; r < rows; ++r) v += a(which[r], i) * y[r];
      // A wheel can't carry negative mass. Wheels at z = ±1 with c at z = 3 solve to 2 and -1,
      // which become 1 and 0 after clamping and rescaling; the balance at c is then no longer
      // exact.
      w[i] = std::max(v, 0.0);
      total += w[i];
    }
    if (total <= 0) return false;
    for (size_t i = 0; i < n; ++i) weight[i] = w[i] / total;
    return true;
  };
  static const int kAll[3] = {0, 1, 2};
  static const int kX[2] = {0, 1};
  static const int kZ[2] = {0, 2};
  static const int kOne[1] = {0};
  // Falls back from balance on both axes to z alone, then x alone, then equal shares. Two wheels
  // side by side (same z) fail the first two and balance on x; a single wheel reaches the last and
  // gets 1.
  if (!solve(3, kAll) && !solve(2, kZ) && !solve(2, kX)) solve(1, kOne);
  return weight;
}

}  // namespace physics_internal

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  // The caller's hit is left as it was.
  if (!grounded_) return false;
  hit = hit_;
  return true;
}

glm::vec3 WheelCollider::GetWorldPosition() const {
  // The last probe's extension from where the wheel's collider stands now: a body posed between
  // steps (a replayed car) carries its wheels along. Not probed yet: hanging at full extension.
  const Transform& t = transform();
  return t.TransformPoint(center_) - t.up() * (probed_ ? extension_ : suspensionDistance_);
}

void WheelCollider::GetWorldPose(glm::vec3& position, glm::quat& rotation) const {
  const Transform& t = transform();
  position = GetWorldPosition();
  // Applied right to left: spin about the axle first, then steering about up, then the object's
  // rotation, so the axle turns with the steering.
  rotation = t.rotation() * glm::angleAxis(glm::radians(steerAngle_), glm::vec3(0, 1, 0)) *
             glm::angleAxis(glm::radians(spinDegrees_), glm::vec3(1, 0, 0));
}

}  // namespace engine
