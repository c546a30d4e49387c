/*
 * Resolves a ray hit to the object it belongs to, hands out shared surface materials by name, and
 * checks collision meshes for malformed data. Hits hold their collider through a reference that
 * reads as null once the collider is gone, so both look-ups test it first.
 */
#include "engine/physics/physics_types.h"

#include <cmath>
#include <map>
#include <mutex>

#include "engine/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/transform.h"

namespace engine {

Transform* RaycastHit::transform() const {
  Collider* c = collider.get();
  if (!c) return nullptr;
  // The body wins over the collider's own transform, so hits on different colliders of one body
  // give the same transform.
  if (Rigidbody* rb = c->attachedRigidbody()) return &rb->transform();
  return &c->transform();
}

Rigidbody* RaycastHit::rigidbody() const {
  Collider* c = collider.get();
  return c ? c->attachedRigidbody() : nullptr;
}

std::shared_ptr<const PhysicMaterial> PhysicMaterial::Named(const std::string& name) {
  if (name.empty()) return nullptr;
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const PhysicMaterial>, std::less<>> materials;
  // Held over both the search and the insertion, so two threads asking for a new name cannot each
  // make a material. The map keeps its own share, so a material outlives its users and its pointer
  // stays valid for comparison.
  std::lock_guard lock(mutex);
  auto it = materials.find(name);
  if (it != materials.end()) return it->second;
  auto m = std::make_shared<PhysicMaterial>();
  m->name = name;
  materials.emplace(name, m);
  return m;
}

// Stops at the first problem found. Example: with 3 vertices, indices 0 to 2 are valid and 3 is
// reported.
std::string TriangleMesh::Validate() const {
  if (indices.size() % 3 != 0) return "the index count is not a multiple of 3";
  if (indices.empty()) return "the mesh has no triangles";
  for (const glm::vec3& v : vertices) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
      return "a vertex is not finite";
    }
  }
  for (uint32_t i : indices) {
    if (i >= vertices.size()) return "an index is out of range";
  }
  return {};
}

}  // namespace engine
