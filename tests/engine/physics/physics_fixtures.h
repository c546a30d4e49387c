/*
 * Creates named, placed objects with one collider each and returns the collider, so a test can
 * compare it with what a query reports. The returned references last only as long as their
 * objects, which a test may destroy itself.
 */
#pragma once
// Small scene pieces for the physics tests.

#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/transform.h"

namespace engine::testing_physics {

// An unknown name gives -1, which is no usable layer.
inline int Layer(const char* name) { return LayerMask::NameToLayer(name); }

// A static box on a layer (by name; empty: Default).
inline BoxCollider& StaticBox(const std::string& name, const glm::vec3& center, const glm::vec3& size,
                              const char* layer = "", const glm::quat& rotation = glm::quat(1, 0, 0, 0)) {
  GameObject& o = GameObject::Create(name);
  // Placed before the collider is added, so that queries find it there without a frame or
  // SyncTransforms.
  o.transform().SetPositionAndRotation(center, rotation);
  if (*layer) o.SetLayer(Layer(layer));
  auto& box = o.AddComponent<BoxCollider>();
  box.SetSize(size);
  return box;
}

// A single quad facing up (+y) when `up` is true, built from two triangles.
inline std::shared_ptr<TriangleMesh> Quad(float halfX, float halfZ, bool up = true) {
  auto mesh = std::make_shared<TriangleMesh>();
  mesh->vertices = {{-halfX, 0, -halfZ}, {-halfX, 0, halfZ}, {halfX, 0, halfZ}, {halfX, 0, -halfZ}};
  if (up) {
    // The winding decides the side that rays hit: edges 0 to 1 (+z) and 0 to 2 (+x+z) have a cross
    // product along +y. Swapping the last two indices turns it to -y.
    mesh->indices = {0, 1, 2, 0, 2, 3};
  } else {
    mesh->indices = {0, 2, 1, 0, 3, 2};
  }
  return mesh;
}

inline MeshCollider& StaticMesh(const std::string& name, std::shared_ptr<const TriangleMesh> mesh,
                                const glm::vec3& position, const glm::quat& rotation = glm::quat(1, 0, 0, 0),
                                const char* layer = "") {
  GameObject& o = GameObject::Create(name);
  o.transform().SetPositionAndRotation(position, rotation);
  if (*layer) o.SetLayer(Layer(layer));
  auto& m = o.AddComponent<MeshCollider>();
  // A mesh with indices out of range is refused, leaving sharedMesh() null.
  m.SetSharedMesh(std::move(mesh));
  return m;
}

// Records the trigger messages its object receives.
class TriggerLog : public Component {
 public:
  // In order of arrival. Each entry is its own string, so it outlives the other object.
  std::vector<std::string> events;
  void OnTriggerEnter(Collider& other) override { events.push_back("enter " + other.gameObject().name()); }
  void OnTriggerExit(Collider& other) override { events.push_back("exit " + other.gameObject().name()); }
};

}  // namespace engine::testing_physics
