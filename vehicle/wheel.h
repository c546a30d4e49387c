#pragma once
// One wheel of a car. It stands on a wheel collider that the car uses only as a suspension spring
// and a ground probe (its tyre friction is off): every physics step the wheel reads the contact
// (load, normal, the collider and its material, whether that collider is off track), and every
// frame the car hands it its point velocity and steering angle so it poses its visible parts.
// The wheel object is separate from the collider's, so posing it never moves the probe.

#include <memory>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/wheel_collider.h"
#include "vehicle/car_stats.h"
#include "vehicle/execution_order.h"

namespace kolvex {

class CarMovement;
class Gearbox;

class Wheel : public engine::Component {
 public:
  // Above this wheel speed (m/s) the collider gets no motor torque; below it the tiny one.
  static constexpr float kSpeedThreshold = 1.0f;
  static constexpr float kMotorTorque = 1e-5f;

  std::shared_ptr<const CarStatsCommon> carStatsCommon;
  engine::Ref<engine::WheelCollider> collider;
  engine::Ref<engine::Transform> wheelRenderer;
  engine::Ref<Gearbox> gearbox;
  engine::Ref<CarMovement> carMovement;
  engine::Ref<engine::Transform> driveShaft;
  engine::Ref<engine::Transform> groundContactPoint;

  engine::WheelHit groundHit;
  engine::PhysicMaterialRef surface;
  bool isSurface = false;
  bool grounded = false;
  bool isOfftrack = false;
  float normalForce = 0;
  float groundedPercent = 0;
  engine::Vector3 velocity = engine::kZero;
  float tireSlip = 0;
  float speed = 0;
  float lateralSpeed = 0;
  float visualSpinSpeed = 0;
  bool wasBraking = false;
  float brakeStartTime = 0;
  float restNormalForce = 0;
  engine::Vector3 colliderOffset = engine::kZero;  // car frame
  engine::Vector3 lifterOffset = engine::kZero;    // wheel frame

  engine::Vector3 GroundNormal() const { return groundHit.normal; }
  engine::Vector3 GroundContactPointVisual() const;
  // The anti-lock pulse since the car began braking: locked, released, locked ... (nobody reads
  // it yet; the skid effects may).
  bool IsLocked() const;
  // Ignored while the collider is disabled.
  void AdjustSpring(float spring, float damper, float targetPosition);
  void Render(const engine::Vector3& pointVelocity, float steerAngle);

  int executionOrder() const override { return execution_order::kWheel; }
  void Start() override;
  void FixedUpdate() override;
};

}  // namespace kolvex
