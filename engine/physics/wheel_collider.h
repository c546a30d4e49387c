#pragma once
// WheelCollider: a suspension spring on a ray probe. Every step it casts a ray down its object's
// -up from the wheel centre at full compression (its position + `center`), over suspensionDistance
// + radius, ignoring its own body and trigger colliders, against the layers that interact with its
// object's layer. On contact the spring pushes the body up at the contact along the suspension:
//   force = max(0, sprungMass·|g| + spring·(compression − targetPosition·suspensionDistance)
//                  + damper·compressionSpeed)
// so a body whose wheels carry its weight rests with its springs at the target position. A wheel
// of a kinematic body still probes and reports its ground hit but pushes nothing. Tyre friction
// and motor or brake torque are accepted and have no effect: the game drives the car itself.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <optional>

#include "engine/component.h"
#include "engine/physics/physics_types.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;
namespace physics_internal {
struct WorldImpl;
}

class WheelCollider : public Component {
 public:
  WheelCollider() = default;
  ~WheelCollider() override;

  const glm::vec3& center() const { return center_; }
  void SetCenter(const glm::vec3& c) { center_ = c; }
  float radius() const { return radius_; }
  void SetRadius(float r);
  float suspensionDistance() const { return suspensionDistance_; }
  void SetSuspensionDistance(float d);
  const JointSpring& suspensionSpring() const { return spring_; }
  void SetSuspensionSpring(const JointSpring& spring);
  float forceAppPointDistance() const { return forceAppPointDistance_; }
  void SetForceAppPointDistance(float d) { forceAppPointDistance_ = d; }
  // The wheel's own mass (kg); kept.
  float mass() const { return mass_; }
  void SetMass(float m) { mass_ = m; }
  float wheelDampingRate() const { return wheelDampingRate_; }
  void SetWheelDampingRate(float r) { wheelDampingRate_ = r; }

  // The mass this wheel carries: set, or else the body's mass shared among its enabled wheels so
  // that their weighted positions balance at the centre of mass.
  float sprungMass() const;
  void SetSprungMass(float mass);
  void ResetSprungMass() { sprungMassSet_.reset(); }

  const WheelFrictionCurve& forwardFriction() const { return forwardFriction_; }
  void SetForwardFriction(const WheelFrictionCurve& c) { forwardFriction_ = c; }
  const WheelFrictionCurve& sidewaysFriction() const { return sidewaysFriction_; }
  void SetSidewaysFriction(const WheelFrictionCurve& c) { sidewaysFriction_ = c; }
  float motorTorque() const { return motorTorque_; }
  void SetMotorTorque(float t) { motorTorque_ = t; }
  float brakeTorque() const { return brakeTorque_; }
  void SetBrakeTorque(float t) { brakeTorque_ = t; }
  // Degrees about the wheel's up; turns the reported forward direction and the world pose.
  float steerAngle() const { return steerAngle_; }
  void SetSteerAngle(float degrees) { steerAngle_ = degrees; }
  // Revolutions per minute from the ground speed under the wheel (kept while airborne).
  float rpm() const { return rpm_; }
  // Accepted; the wheel is always probed once per step.
  void ConfigureVehicleSubsteps(float speedThreshold, int stepsBelowThreshold,
                                int stepsAboveThreshold);

  Rigidbody* attachedRigidbody() const;

  // The contact of the last step.
  bool isGrounded() const { return grounded_; }
  bool GetGroundHit(WheelHit& hit) const;
  // The wheel centre and rotation (steering and spin): the suspension's extension of the last
  // step, from the collider's present pose.
  void GetWorldPose(glm::vec3& position, glm::quat& rotation) const;
  // GetWorldPose's position alone, for callers that pose a wheel of their own (no spin maths).
  glm::vec3 GetWorldPosition() const;
  // Current compression, 0 (fully extended) .. suspensionDistance.
  float compression() const { return compression_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  friend struct physics_internal::WorldImpl;

  glm::vec3 center_{0.0f};
  float radius_ = 0.5f;
  float suspensionDistance_ = 0.3f;
  JointSpring spring_{35000.0f, 4500.0f, 0.5f};
  float forceAppPointDistance_ = 0;
  float mass_ = 20.0f;
  float wheelDampingRate_ = 0.25f;
  std::optional<float> sprungMassSet_;
  WheelFrictionCurve forwardFriction_;
  WheelFrictionCurve sidewaysFriction_{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
  float motorTorque_ = 0;
  float brakeTorque_ = 0;
  float steerAngle_ = 0;
  float rpm_ = 0;
  float spinDegrees_ = 0;

  bool grounded_ = false;
  WheelHit hit_;
  float compression_ = 0;
  float extension_ = 0;  // how far below its top the wheel centre hung at the last probe
  bool probed_ = false;
  bool registered_ = false;
  // attachedRigidbody's last answer, valid while the hierarchy and the registered bodies stay.
  mutable Ref<Rigidbody> cachedBody_;
  mutable uint64_t cachedHierarchy_ = 0;
  mutable uint64_t cachedBodyEpoch_ = 0;
};

}  // namespace engine
