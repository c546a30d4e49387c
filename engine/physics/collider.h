#pragma once
// Colliders: the shapes the physics queries, triggers and wheel probes see. A collider belongs to
// the nearest Rigidbody on its object or above it (moving with it), or is static. It takes part
// while it is enabled and its object is active: it registers in OnEnable and leaves in
// OnDisable/OnDestroy. Layer and tag are its object's.

#include <glm/glm.hpp>

#include <memory>

#include "engine/bounds.h"
#include "engine/component.h"
#include "engine/physics/physics_types.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;

namespace physics_internal {
struct ColliderProxy;
struct WorldImpl;
}  // namespace physics_internal

class Collider : public Component {
 public:
  enum class Kind { Box, Mesh };

  ~Collider() override;

  Kind kind() const { return kind_; }

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);

  // The surface material, shared by name; null when none is set.
  const PhysicMaterialRef& sharedMaterial() const { return material_; }
  void SetSharedMaterial(PhysicMaterialRef material) { material_ = std::move(material); }
  const PhysicMaterialRef& material() const { return material_; }

  int layer() const;

  // The body this collider moves with (null for a static collider), as of the last sync.
  Rigidbody* attachedRigidbody() const;

  // World-space bounds as of the last sync (the physics' view of the collider).
  Bounds bounds() const;

  // A ray against this collider alone (whatever its layer or trigger flag).
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  explicit Collider(Kind kind);
  // A size, centre or mesh changed: the physics rebuilds the shape at the next sync or query.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  friend struct physics_internal::WorldImpl;

  Kind kind_;
  bool isTrigger_ = false;
  PhysicMaterialRef material_;
  std::unique_ptr<physics_internal::ColliderProxy> proxy_;
};

class BoxCollider : public Collider {
 public:
  BoxCollider();

  // In the object's own frame.
  const glm::vec3& center() const { return center_; }
  void SetCenter(const glm::vec3& c);
  const glm::vec3& size() const { return size_; }
  // Negative or non-finite sizes are refused (the size stays).
  void SetSize(const glm::vec3& s);

 private:
  glm::vec3 center_{0.0f};
  glm::vec3 size_{1.0f};
};

class MeshCollider : public Collider {
 public:
  MeshCollider();

  const std::shared_ptr<const TriangleMesh>& sharedMesh() const { return mesh_; }
  // A mesh that fails TriangleMesh::Validate is refused with an error in the log (the collider
  // then has no mesh and is ignored by the physics).
  void SetSharedMesh(std::shared_ptr<const TriangleMesh> mesh);

 private:
  std::shared_ptr<const TriangleMesh> mesh_;
};

}  // namespace engine
