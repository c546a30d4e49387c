/*
 * Builds the box colliders the car tests drive on or hit. Each public helper places its box
 * through Box, which sets pose, layer and size; the ground pieces then add a surface material, and
 * off-track strips a tag on top of that.
 */
#include "tests/vehicle/support/test_track.h"

#include <cmath>

#include "engine/layers.h"
#include "engine/physics/physics_types.h"
#include "engine/transform.h"

namespace kolvex::testing_vehicle {

using engine::Vector3;

namespace {

engine::BoxCollider& Box(const std::string& name, const Vector3& center, const Vector3& size,
                         const char* layer, const engine::Quaternion& rotation = engine::Identity()) {
  engine::GameObject& o = engine::GameObject::Create(name);
  o.transform().SetPositionAndRotation(center, rotation);
  o.SetLayer(engine::LayerMask::NameToLayer(layer));
  auto& box = o.AddComponent<engine::BoxCollider>();
  box.SetSize(size);
  return box;
}

}  // namespace

engine::BoxCollider& GroundBox(const std::string& name, const Vector3& topCenter, const Vector3& size,
                               const std::string& material) {
  // Callers give the top face, but a box is placed by its centre: a top at y 0 and a height of 1
  // put the centre at y -0.5.
  auto& box = Box(name, topCenter - Vector3(0, size.y * 0.5f, 0), size, "Ground");
  box.SetSharedMaterial(engine::PhysicMaterial::Named(material));
  return box;
}

engine::BoxCollider& OfftrackStrip(const std::string& name, const Vector3& topCenter,
                                   const Vector3& size, float height) {
  auto& box = GroundBox(name, topCenter + Vector3(0, height, 0), size, "Grass");
  box.gameObject().SetTag("Offtrack");
  return box;
}

engine::BoxCollider& Obstacle(const std::string& name, const Vector3& center, const Vector3& size) {
  return Box(name, center, size, "Obstacle");
}

engine::BoxCollider& Ramp(const std::string& name, const Vector3& start, float run, float rise,
                          float width) {
  // The box is as long as the slope, not its horizontal run: run 4 and rise 3 give length 5,
  // pitched by about 36.9 degrees.
  const float length = std::sqrt(run * run + rise * rise);
  const float angle = std::atan2(rise, run) * engine::kRad2Deg;
  // Pitched nose-up: a rotation about +x by a negative angle lifts +z.
  const engine::Quaternion q = engine::AngleAxis(-angle, engine::kRight);
  const float thickness = 1.0f;
  const Vector3 topMid = start + Vector3(0, rise * 0.5f, run * 0.5f);
  // Half the thickness is taken off along the tilted box's own up, not world up, so that the top
  // face runs exactly through `start`.
  const Vector3 center = topMid - q * Vector3(0, thickness * 0.5f, 0);
  auto& box = Box(name, center, Vector3(width, thickness, length), "Ground", q);
  box.SetSharedMaterial(engine::PhysicMaterial::Named("Asphalt"));
  return box;
}

void FlatGround() {
  // The plates share the edge x = 100 without overlapping: asphalt spans -150 ± 250, dirt 250 ±
  // 150.
  GroundBox("Asphalt", Vector3(-150, 0, 1900), Vector3(500, 1, 4000), "Asphalt");
  GroundBox("Dirt", Vector3(250, 0, 1900), Vector3(300, 1, 4000), "Dirt");
}

}  // namespace kolvex::testing_vehicle
