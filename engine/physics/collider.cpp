/*
 * Ties a collider's life to the physics world: enabling registers it, while disabling or
 * destroying it takes it out again. The world-side state sits in a proxy; while that is registered
 * it answers for the attached body and, once it has a shape, for the bounds, and otherwise the
 * transforms do. The shape setters check their input, store it and end in ShapeChanged, which
 * passes the change on to the world.
 */
#include "engine/physics/collider.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/transform.h"

namespace engine {

Collider::Collider(Kind kind) : kind_(kind) {}

Collider::~Collider() {
  if (proxy_ && proxy_->registered) {
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->Unregister(*this);
  }
}

void Collider::SetIsTrigger(bool trigger) {
  // Compared before the assignment, so only a real flip is noted; the mass properties are
  // invalidated on every call.
  if (trigger != isTrigger_) physics_internal::NoteTriggerFlagChange();
  isTrigger_ = trigger;
  physics_internal::InvalidateMassProperties();
}

int Collider::layer() const { return gameObject().layer(); }

Rigidbody* Collider::attachedRigidbody() const {
  if (proxy_ && proxy_->registered) return proxy_->body.get();
  // The walk starts at the collider's own object, so a body there wins over one on a parent.
  for (Transform* t = &transform(); t; t = t->parent()) {
    if (auto* rb = t->gameObject().GetComponent<Rigidbody>()) return rb;
  }
  return nullptr;
}

Bounds Collider::bounds() const {
  if (proxy_ && proxy_->registered && proxy_->hasShape) return proxy_->bounds;
  const glm::vec3 p = transform().position();
  return {p, p};
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  if (!proxy_ || !proxy_->registered || !proxy_->hasShape) return false;
  const float len = glm::length(ray.direction);
  // Written as negated comparisons so that NaN fails too. With the direction normalised, distances
  // are in world units: direction (0, 0, 2) with maxDistance 5 reaches 5 units, not 10.
  if (!(len > 1e-12f) || !(maxDistance >= 0)) return false;
  const glm::vec3 dir = ray.direction / len;
  PhysicsWorld* w = PhysicsWorld::Find();
  if (!w) return false;
  physics_internal::RawHit h;
  if (!w->impl().RayProxy(*proxy_, ray.origin, dir, maxDistance, &h)) return false;
  hit.point = h.point;
  hit.normal = h.normal;
  hit.distance = h.distance;
  hit.collider = const_cast<Collider*>(this);
  hit.triangleIndex = h.triangle;
  return true;
}

void Collider::OnEnable() { PhysicsWorld::Get().Register(*this); }

void Collider::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->Unregister(*this);
}

void Collider::OnDestroy() {
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->Unregister(*this);
}

void Collider::ShapeChanged() {
  if (!proxy_) return;
  proxy_->shapeDirty = true;
  // A registered collider takes its new shape at once, as a new collider would.
  if (proxy_->registered) {
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->impl().Sync(*proxy_);
  }
}

BoxCollider::BoxCollider() : Collider(Kind::Box) {}

void BoxCollider::SetCenter(const glm::vec3& c) {
  if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return;
  center_ = c;
  ShapeChanged();
}

void BoxCollider::SetSize(const glm::vec3& s) {
  // NaN fails the >= tests, but infinity passes them and needs isfinite. Zero is accepted, so a
  // box may be flat.
  if (!(s.x >= 0 && s.y >= 0 && s.z >= 0) || !std::isfinite(s.x) || !std::isfinite(s.y) ||
      !std::isfinite(s.z)) {
    Log::Warning("BoxCollider of '{}': size ({}, {}, {}) refused", gameObject().name(), s.x, s.y, s.z);
    return;
  }
  size_ = s;
  ShapeChanged();
}

MeshCollider::MeshCollider() : Collider(Kind::Mesh) {}

void MeshCollider::SetSharedMesh(std::shared_ptr<const TriangleMesh> mesh) {
  if (mesh) {
    const std::string problem = mesh->Validate();
    if (!problem.empty()) {
      Log::Error("MeshCollider of '{}': mesh refused: {}", gameObject().name(), problem);
      // Falls through with null, so a refused mesh also clears the one set before.
      mesh.reset();
    }
  }
  mesh_ = std::move(mesh);
  ShapeChanged();
}

}  // namespace engine
