#pragma once
// One wheel of a car. It stands on a wheel collider that the car uses only as a suspension spring
// and a ground probe (its tyre friction is off): every physics step the wheel reads the contact
// (load, normal, the collider and its material, whether that collider is off track), and every
// frame the car hands it its point velocity and steering angle so it poses its visible parts.
// The wheel object is separate from the collider's, so posing it never moves the probe.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "core/execution_order.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/wheel_collider.h"
#include "vehicle/car_stats.h"

namespace kolvex {

class CarMovement;
class Gearbox;

class Wheel : public engine::Component {
 public:
  // What Render reads of the wheel's parent (the car, or the object holding the wheels). The car
  // works it out once per frame for its four wheels; Render works it out again whenever it is
  // handed a frame of another transform, or one whose world pose has changed since (its pose
  // version moved on).
  struct ParentFrame {
    bool known = false;  // false until worked out
    const engine::Transform* transform = nullptr;
    uint64_t poseVersion = 0;
    engine::Quaternion rotation = engine::Identity();
    engine::Quaternion toParent = engine::Identity();  // the inverse rotation
    engine::Vector3 position = engine::kZero;

    static ParentFrame Of(const engine::Transform* parent);
    // Whether this still holds the present world pose of `parent`.
    bool Describes(const engine::Transform* parent) const;
  };

  // A turn (radians) with its cosine and sine, worked out again only when the angle's bits change
  // (the camber limits are tuning values, the frame time rarely changes, and a wheel often keeps
  // its steering from frame to frame: the rear wheels never steer). The bits, not the value: the
  // sine of -0 is -0.
  struct TurnLimit {
    float radians = std::numeric_limits<float>::quiet_NaN();  // not yet set
    float cos = 1;
    float sin = 0;

    void Set(float angle) {
      if (std::memcmp(&angle, &radians, sizeof(float)) == 0) return;
      radians = angle;
      cos = std::cos(angle);
      sin = std::sin(angle);
    }
  };

  // The visible wheel's rotation in its parent's frame. Its up turns from that of `previous` (its
  // rotation there last frame) by at most `camberStep` toward the camber target: `camberTarget`
  // (unit, or zero for none: then the parent's up), itself at most `camberMax` away from the
  // parent's up. Its forward is the parent's forward steered about the parent's up by
  // `steerAngle` degrees (at most a quarter turn either way). `halfSteer` keeps the half of that
  // turn with its cosine and sine between calls.
  static engine::Quaternion PoseRotation(const engine::Quaternion& previous,
                                         const engine::Vector3& camberTarget, float steerAngle,
                                         const TurnLimit& camberMax, const TurnLimit& camberStep,
                                         TurnLimit& halfSteer);
  static engine::Quaternion PoseRotation(const engine::Quaternion& previous,
                                         const engine::Vector3& camberTarget, float steerAngle,
                                         const TurnLimit& camberMax, const TurnLimit& camberStep) {
    TurnLimit halfSteer;
    return PoseRotation(previous, camberTarget, steerAngle, camberMax, camberStep, halfSteer);
  }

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
  float speed = 0;
  float visualSpinSpeed = 0;
  bool wasBraking = false;
  float brakeStartTime = 0;
  float restNormalForce = 0;
  engine::Vector3 colliderOffset = engine::kZero;  // car frame
  engine::Vector3 lifterOffset = engine::kZero;    // wheel frame

  // The wheel's speed across its rolling direction over the ground, as of its last frame on the
  // ground (0 before any), and its tyre slip as of the last frame. Nothing in the game reads them
  // every frame, so a frame keeps what they are made of and they are worked out when read.
  float lateralSpeed() const;
  float tireSlip() const { return slipIsLateral_ ? lateralSpeed() : tireSlip_; }

  engine::Vector3 GroundNormal() const { return groundHit.normal; }
  engine::Vector3 GroundContactPointVisual() const;
  // The anti-lock pulse since the car began braking: locked, released, locked ... (nobody reads
  // it yet; the skid effects may).
  bool IsLocked() const;
  // Ignored while the collider is disabled.
  void AdjustSpring(float spring, float damper, float targetPosition);
  void Render(const engine::Vector3& pointVelocity, float steerAngle);
  // As above, reading the parent's pose from `frame` (brought up to date first if it is not).
  void Render(const engine::Vector3& pointVelocity, float steerAngle, ParentFrame& frame);

  int executionOrder() const override { return execution_order::kWheel; }
  void Start() override;
  void FixedUpdate() override;

 private:
  TurnLimit camberMax_;
  TurnLimit camberStep_;
  TurnLimit halfSteer_;
  // The last grounded frame's world rotation of the wheel, ground normal and point velocity in
  // the ground's plane: the lateral speed's inputs.
  struct LateralInputs {
    bool known = false;
    engine::Quaternion rotation = engine::Identity();
    engine::Vector3 normal = engine::kUp;
    engine::Vector3 velocity = engine::kZero;
  };
  LateralInputs lateral_;
  float tireSlip_ = 0;
  bool slipIsLateral_ = false;  // the slip is the lateral speed
};

}  // namespace kolvex
