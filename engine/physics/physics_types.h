#pragma once
// Plain types of the physics layer: force modes, body constraints, rays and their hits, physic
// materials, collision meshes and the wheel's spring, friction and ground-hit records.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ray.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

inline constexpr float kPhysicsInfinity = std::numeric_limits<float>::infinity();

// How AddForce and AddTorque read their vector: a force (N) or torque (N·m) over the step, an
// acceleration over the step (mass ignored), an impulse (N·s), or a velocity change (mass ignored).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Axes a body may not move along or turn about, in world space.
enum RigidbodyConstraints : uint32_t {
  kConstraintsNone = 0,
  kFreezePositionX = 1u << 1,
  kFreezePositionY = 1u << 2,
  kFreezePositionZ = 1u << 3,
  kFreezeRotationX = 1u << 4,
  kFreezeRotationY = 1u << 5,
  kFreezeRotationZ = 1u << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

// Kept for the code that chooses it; the integrator has no collisions to detect continuously.
enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

// How a moving body's object is shown between physics steps. None: at the pose of the last step.
// Extrapolate: from just before the late updates until the next frame begins (what the cameras
// film and the window draws), at the pose the body reaches at the frame's own time, its last
// step's pose carried on by its velocities; the steps, the fixed and the per-frame updates see the
// last step's pose as with None. Frames that do not fall on steps then see the body move evenly.
enum class RigidbodyInterpolation { None, Extrapolate };

// Whether a query reports trigger colliders; UseGlobal follows Physics::queriesHitTriggers().
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
  glm::vec3 point{0.0f};
  // Unit surface normal at the point, facing the query.
  glm::vec3 normal{0.0f};
  // From the query's origin along its direction (0 for a box already overlapping at the start).
  float distance = 0;
  Ref<Collider> collider;
  // Index of the triangle hit in a mesh collider; -1 otherwise.
  int triangleIndex = -1;

  // The transform of the body the collider belongs to, or of the collider; null once it died.
  Transform* transform() const;
  Rigidbody* rigidbody() const;
};

// A surface's friction and bounce, known by name: materials are shared, so two colliders whose
// material has the same name hold the same material (compare them as pointers).
class PhysicMaterial {
 public:
  std::string name;
  float dynamicFriction = 0.6f;
  float staticFriction = 0.6f;
  float bounciness = 0.0f;

  // The shared material of that name, made on first use. An empty name gives null (no material).
  static std::shared_ptr<const PhysicMaterial> Named(const std::string& name);
};
using PhysicMaterialRef = std::shared_ptr<const PhysicMaterial>;

// Triangles for a mesh collider. A triangle's front side is the one its normal
// cross(v1 - v0, v2 - v0) points to; rays hit a mesh's triangles from the front only.
struct TriangleMesh {
  std::vector<glm::vec3> vertices;
  std::vector<uint32_t> indices;  // three per triangle
  size_t triangleCount() const { return indices.size() / 3; }
  // Empty when well formed, else what is wrong (an index out of range, a non-finite vertex...).
  std::string Validate() const;
};

struct JointSpring {
  float spring = 0;          // N/m
  float damper = 0;          // N·s/m
  float targetPosition = 0;  // 0 fully extended .. 1 fully compressed: where the spring rests
};

// Tyre friction of a wheel. The wheels here are springs and ground probes only, so the curves are
// kept for the code that sets them and have no effect.
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;
  float extremumValue = 1.0f;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1.0f;
};

struct WheelHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec3 forwardDir{0.0f, 0.0f, 1.0f};
  glm::vec3 sidewaysDir{1.0f, 0.0f, 0.0f};
  // The suspension force at the contact (N), 0 or more.
  float force = 0;
  float forwardSlip = 0;
  float sidewaysSlip = 0;
  Ref<Collider> collider;
};

}  // namespace engine
