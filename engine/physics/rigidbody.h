#pragma once
// Rigidbody: a body moved by the physics' own integrator (semi-implicit Euler at the fixed step;
// no sleeping). Forces and torques added during a step are applied at the next simulation. The
// body writes its pose to its object's Transform after integrating; a Transform moved by hand is
// taken as a teleport at the next step. Bodies do not collide with each other or with static
// geometry: contact response is the game's; the only contact forces are the wheel springs.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/physics/physics_types.h"

namespace engine {

class BoxCollider;
class PhysicsWorld;
namespace physics_internal {
struct WorldImpl;
}

class Rigidbody : public Component {
 public:
  Rigidbody() = default;
  ~Rigidbody() override;

  float mass() const { return mass_; }
  // Clamped to at least 1e-7; non-finite values are refused.
  void SetMass(float mass);

  // Linear and angular damping per second.
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  // The angular speed limit (rad/s).
  float maxAngularVelocity() const { return maxAngularVelocity_; }
  void SetMaxAngularVelocity(float w);

  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use) { useGravity_ = use; }
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  uint32_t constraints() const { return constraints_; }
  void SetConstraints(uint32_t constraints) { constraints_ = constraints & kFreezeAll; }
  CollisionDetectionMode collisionDetectionMode() const { return collisionMode_; }
  void SetCollisionDetectionMode(CollisionDetectionMode mode) { collisionMode_ = mode; }
  bool detectCollisions() const { return detectCollisions_; }
  void SetDetectCollisions(bool detect) { detectCollisions_ = detect; }
  RigidbodyInterpolation interpolation() const { return interpolation_; }
  void SetInterpolation(RigidbodyInterpolation mode) { interpolation_ = mode; }

  // Centre of mass in the object's frame. Until it is set, the centre of the body's solid boxes.
  glm::vec3 centerOfMass() const;
  void SetCenterOfMass(const glm::vec3& local);
  void ResetCenterOfMass() { comSet_ = false; }
  glm::vec3 worldCenterOfMass() const;
  // Principal moments of inertia (kg·m²) and the rotation of their axes in the object's frame.
  // Until set, those of a solid box of the body's mass around its boxes (1,1,1 without boxes).
  glm::vec3 inertiaTensor() const;
  void SetInertiaTensor(const glm::vec3& moments);
  glm::quat inertiaTensorRotation() const { return inertiaRotation_; }
  void SetInertiaTensorRotation(const glm::quat& q);
  void ResetInertiaTensor() { inertiaSet_ = false; }

  // World velocities (m/s, rad/s). Setting them works on kinematic bodies too (kept, not used).
  const glm::vec3& velocity() const { return velocity_; }
  void SetVelocity(const glm::vec3& v);
  const glm::vec3& angularVelocity() const { return angularVelocity_; }
  void SetAngularVelocity(const glm::vec3& w);

  // The body's pose: its object's world pose. Setting it teleports the body (and its object) now.
  glm::vec3 position() const;
  void SetPosition(const glm::vec3& p);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& q);
  // Moves the body to the pose at the next step; a kinematic body gets the velocity of that move.
  void MovePosition(const glm::vec3& p);
  void MoveRotation(const glm::quat& q);

  // Forces: ignored by kinematic bodies; non-finite vectors are refused with a warning.
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const glm::vec3& localForce, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint,
                          ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const glm::vec3& localTorque, ForceMode mode = ForceMode::Force);

  // The velocity of a world point moving with the body.
  glm::vec3 GetPointVelocity(const glm::vec3& worldPoint) const;
  glm::vec3 GetRelativePointVelocity(const glm::vec3& localPoint) const;

  // Bodies never sleep.
  bool IsSleeping() const { return false; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  friend class WheelCollider;
  friend struct physics_internal::WorldImpl;

  bool Finite(const glm::vec3& v, const char* what);
  // GetPointVelocity with the world centre of mass already at hand (the wheel step reads it once
  // per body rather than once per wheel).
  glm::vec3 PointVelocityAbout(const glm::vec3& worldPoint, const glm::vec3& worldCom) const {
    return velocity_ + glm::cross(angularVelocity_, worldPoint - worldCom);
  }
  // World inverse inertia applied to a vector.
  glm::vec3 ApplyInverseInertia(const glm::vec3& worldVector) const;
  // The body's solid boxes (not triggers), for the default centre of mass and inertia.
  template <class F>
  void ForEachSolidBox(F&& f) const;
  void Integrate(float dt, const glm::vec3& gravity);
  // Where the velocities take the body from (pos, rot) in `dt`: `rot` turned, `next` the position.
  void MoveOn(float dt, const glm::vec3& pos, glm::quat& rot, glm::vec3& next) const;
  void ClearAccumulators();
  // Extrapolate (moving, dynamic): shows the object `ahead` seconds on from the last step's pose,
  // keeping that pose. RestoreStepPose puts it back, unless the object was moved since (a move by
  // hand stands, as a teleport); without a pose kept it does nothing.
  void PresentAhead(float ahead);
  void RestoreStepPose();

  float mass_ = 1.0f;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  float maxAngularVelocity_ = 7.0f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool detectCollisions_ = true;
  uint32_t constraints_ = kConstraintsNone;
  CollisionDetectionMode collisionMode_ = CollisionDetectionMode::Discrete;
  RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
  // The last step's local pose while the object shows a pose ahead of it, and the object's pose
  // version just after that was written.
  struct StepPose {
    bool held = false;
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1, 0, 0, 0};
    uint64_t shownVersion = 0;
  };
  StepPose stepPose_;

  glm::vec3 com_{0.0f};
  bool comSet_ = false;
  glm::vec3 inertia_{1.0f};
  bool inertiaSet_ = false;
  glm::quat inertiaRotation_{1, 0, 0, 0};

  glm::vec3 velocity_{0.0f};
  glm::vec3 angularVelocity_{0.0f};

  bool hasMovePosition_ = false, hasMoveRotation_ = false;
  glm::vec3 movePosition_{0.0f};
  glm::quat moveRotation_{1, 0, 0, 0};

  // Per step: forces (N), accelerations, impulses, velocity changes; the same for torques.
  glm::vec3 force_{0.0f}, acceleration_{0.0f}, impulse_{0.0f}, velocityChange_{0.0f};
  glm::vec3 torque_{0.0f}, angularAcceleration_{0.0f}, angularImpulse_{0.0f},
      angularVelocityChange_{0.0f};
  // The wheel springs' share, kept apart so a teleport can drop it.
  glm::vec3 springForce_{0.0f}, springTorque_{0.0f};
  bool warnedNonFinite_ = false;
  bool registered_ = false;
  // The default centre of mass and inertia, computed once per step from the boxes.
  mutable glm::vec3 cachedCom_{0.0f}, cachedInertia_{1.0f};
  mutable uint64_t comStamp_ = 0, inertiaStamp_ = 0;
  // The boxes that move with this body, as of hierarchy version `boxesHierarchy_`.
  mutable std::vector<Ref<BoxCollider>> bodyBoxes_;
  mutable uint64_t boxesHierarchy_ = 0;
};

}  // namespace engine
