#pragma once
// The physics system of the application: the registered bodies, colliders and wheels, and the
// step that runs after every fixed update:
//   1. bodies moved by hand since the last step are teleported to their Transform's pose;
//   2. every non-kinematic body is integrated (semi-implicit Euler: velocities from forces and
//      gravity, then poses) and writes its pose to its Transform; kinematic bodies follow their
//      Transform (or MovePosition);
//   3. colliders are brought to their Transforms' poses in the collision world;
//   4. the wheels probe the ground and queue their spring forces for the next integration;
//   5. trigger enter/exit messages for the overlaps that began or ended.
// The geometry (bounding-volume trees, meshes) lives in Bullet's collision world, hidden here.

#include <glm/glm.hpp>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "engine/application.h"
#include "engine/layers.h"
#include "engine/physics/physics_types.h"

namespace engine {

class Collider;
class Rigidbody;
class WheelCollider;

namespace physics_internal {
struct WorldImpl;
}

class PhysicsWorld : public System {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  // The world of the running application (made on first use).
  static PhysicsWorld& Get();
  // The world when an application runs and has made one; else null.
  static PhysicsWorld* Find();

  // Extrapolated bodies: their objects are shown ahead from AfterUpdate (before the late
  // updates) and put back to their steps' poses in BeginFrame.
  void BeginFrame() override;
  void Simulate(float fixedDeltaTime) override;
  void AfterUpdate() override;
  int systemOrder() const override { return -100; }

  const glm::vec3& gravity() const;
  void SetGravity(const glm::vec3& g);
  bool queriesHitTriggers() const;
  void SetQueriesHitTriggers(bool hit);
  LayerCollisionTable& layerTable();
  const LayerCollisionTable& layerTable() const;

  void SyncTransforms();

  size_t colliderCount() const;
  size_t bodyCount() const;
  // Trigger overlaps currently known (pairs).
  size_t triggerPairCount() const;

  // Bullet's own closest-hit ray test on the same collision world (which holds the static
  // colliders only: those that move with a body stay out of it), without our filters or
  // conversions; for measuring what the queries add to it.
  bool RawClosestRayTest(const glm::vec3& from, const glm::vec3& to, glm::vec3* point) const;

  // Registration, by the components themselves.
  void Register(Collider& c);
  void Unregister(Collider& c);
  void Register(Rigidbody& b);
  void Unregister(Rigidbody& b);
  void Register(WheelCollider& w);
  void Unregister(WheelCollider& w);

  physics_internal::WorldImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<physics_internal::WorldImpl> impl_;
};

}  // namespace engine
