#pragma once
// The physics component of one car: the player's car, the opponent's and the ghost car (played
// back from recorded runs) and the tilt-rig twins. It owns the rigid body, four wheels on wheel
// colliders used only as springs and ground probes, a gearbox, a launch control, an air brake and
// two boxes, and computes every driving force, the steering, the yaw and its own contact response
// with the ground and the obstacles each physics step.
//
// The work is split by concern: car_movement.cpp (set-up, modes, per-frame work, soft reset,
// opponent overlap), car_driving_forces.cpp (the physics step), car_collision.cpp (the sweep and
// the contact response) and car_replay_playback.cpp (posing a car from a recorded run).

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/execution_order.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigidbody.h"
#include "race/replay.h"
#include "vehicle/car_stats.h"
#include "vehicle/driving_input.h"
#include "vehicle/surfaces.h"

namespace kolvex {

class AirBrake;
class Checkpoint;
class Gearbox;
class LaunchControl;
class Wheel;

class CarMovement : public engine::Component {
 public:
  // Below this (m/s) a speed counts as zero in the step's thresholds.
  static constexpr float SpeedEpsilon = 0.01f;

  // ----- References and tuning the car factory sets from CarTemplate.json, the car's stats and
  // its tree; the car's own code never writes them.
  float suspensionTargetPosition = 0.5f;
  float rolloverForce = 0;
  float rollOverTorque = 0;
  float spinTorque = 0;
  engine::Ref<Wheel> wheelFL, wheelFR, wheelRL, wheelRR;
  // The race controller writes acceleration, grip and topSpeed of the player's car into it.
  std::shared_ptr<CarStats> carStats;
  std::shared_ptr<const CarStatsCommon> carStatsCommon;
  std::shared_ptr<const Surfaces> surfaces;
  engine::Ref<engine::Transform> groundTransform;
  engine::Ref<Gearbox> gearbox;
  engine::Ref<LaunchControl> launchControl;
  engine::Ref<engine::BoxCollider> bodyCollider;
  engine::Ref<engine::BoxCollider> volumeCollider;
  engine::Ref<AirBrake> airBrake;

  // ----- Public state, written here and read by the other parts of the car and the race.
  engine::Vector3 velocity = engine::kZero;
  engine::Vector3 angularVelocity = engine::kZero;
  float speed = 0;
  float lateralSpeed = 0;
  bool grounded = false;
  int groundedWheels = 0;
  float groundedPercent = 0;
  float normalForce = 0;
  float referenceNormalForce = 0;
  float roadGrip = 0;
  bool accelerating = false;
  bool braking = false;
  float steerAngle = 0;
  float sideslip = 0;
  float tractionFromSideslip = 1;
  float tractionFromPressure = 0;
  float wheelspin = 0;
  float lateralForce = 0;
  float lean = 0;
  float lateralTilt = 0;
  float longitudinalTilt = 0;
  std::shared_ptr<const Replay> replay;
  int replayPointer = 0;
  DrivingInputSnapshot input;
  std::array<engine::Ref<Wheel>, 4> wheels;
  bool inSteeringFlow = false;
  std::map<std::string, float> surfaceDistances;
  engine::Vector3 lastCheckpointVelocity = engine::kZero;
  engine::Vector3 lastCheckpointAngularVelocity = engine::kZero;
  engine::Vector3 lastCheckpointPosition = engine::kZero;
  engine::Quaternion lastCheckpointRotation = engine::Identity();
  int lastCheckpointGear = 0;

  // ----- Per-frame modifiers: written by the launch control, the speed pads and the boost key,
  // put back to neutral at the end of this component's per-frame work (overrideBraking after
  // every physics step).
  float powerMultiplier = 1;
  float gripMultiplier = 1;
  float longitudinalTiltMultiplier = 1;
  float tractionFromLaunchControl = 1;
  float powerBoost = 1;
  std::optional<float> overrideBraking;

  // ----- Internal state of the modes and the physics step.
  engine::Ref<engine::Rigidbody> body;
  bool isPlayerControlled = false;
  bool isTiltCar = false;
  engine::Ref<CarMovement> tiltSource;
  engine::Vector3 spawnPosition = engine::kZero;
  engine::Quaternion spawnRotation = engine::Identity();
  bool overlappingOpponent = false;
  float offtrackTime = 0;
  float lastAirborneTime = 0;
  engine::Vector3 groundNormal = engine::kUp;
  float groundedFactor = 0;
  float roadDrag = 0, roadAcceleration = 0, roadDeceleration = 0;
  float effectiveGrip = 0;
  float wheelbase = 0, trackWidth = 0;
  float steerRotationSpeed = 0;
  float turnRadius = engine::kInfinity;
  float maxRotationTurnRadius = engine::kInfinity;
  engine::Vector3 antiAccelerationForce = engine::kZero;
  engine::Vector3 aeroDragForce = engine::kZero;
  engine::Vector3 linearDragForce = engine::kZero;  // ground frame
  float longitudinalForce = 0;
  float boostForce = 0;
  engine::Vector3 targetAngularVelocity = engine::kZero;
  engine::Vector3 totalForce = engine::kZero;
  engine::Vector3 extraForce = engine::kZero;
  engine::Vector3 extraTorque = engine::kZero;

  // ----- Events (raised only when someone listens).
  engine::Event<> OnReset;
  engine::Event<> OnOpponentOverlap;
  engine::Event<> OnJumpThrottleRelease;
  engine::Event<> OnMaxOfftrackTime;
  engine::Event<float, float> OnObstacleHit;  // force (N), speed (m/s)
  engine::Event<float, float> OnGroundHit;    // force (N), speed (m/s)

  // ----- Modes and operations.
  void SetupForDriving();
  // The replay must hold at least two samples, in ascending time.
  void SetupForReplay(std::shared_ptr<const Replay> run, bool useCarBodyLayer);
  void SetupForTilting(CarMovement& realCar);
  // Back to a checkpoint (or, without one, to the finish line's sensor or the spawn pose).
  void SoftReset(Checkpoint* checkpoint, bool toResetTransform);
  void StopPhysics();
  void RollOver();
  void Spin();
  engine::BoxCollider* OpponentCollider() const { return opponentCollider_.get(); }
  void SetOpponentCollider(engine::BoxCollider* collider) { opponentCollider_ = collider; }
  bool OverlappingOpponent() const { return overlappingOpponent; }

  // ----- The physics step and the pieces replay playback reuses.
  void SimulateStep();
  void SampleGround();
  void ComputeSpeedAndSideslip();
  void ComputeDriveForce();
  void ComputeLateralForce();
  void RenderWheels();
  void ApplyMassSettings();
  void ApplySprings();
  void ApplyInertiaTensor();
  void PlayReplay();

  // Yaw rate limit (degrees/s) at which the lateral acceleration reaches grip × gravity;
  // +∞ at standstill.
  static float MaxSteerRotationSpeed(float grip, float speed);
  // The speed resistance's fraction: 0 at rest, 1 at topSpeed and above, a sine ease-in between.
  static float FindAntiAcceleration(float topSpeed, float speed);
  // Radius (m) of a front-wheel angle in degrees; +∞ when straight.
  float TurnRadius(float angle) const;
  // The steering angle (degrees) whose turn gives `rate` (degrees/s) at the current speed, and
  // that turn's radius.
  float SteerAngleForRotationSpeed(float rate, float* radius) const;

  // ----- The collision sweep (exposed for its own tests).
  struct SweepResult {
    engine::Ref<engine::Collider> collider;
    engine::Vector3 normal = engine::kZero;
    engine::Vector3 depenetration = engine::kZero;
  };
  bool SweepBox(const engine::BoxCollider& box, const engine::Vector3& displacement, int layerMask,
                SweepResult& result);
  bool BoxOverlapRays(const engine::BoxCollider& box, const engine::Vector3& offset, int layerMask,
                      const engine::Collider* only, engine::RaycastHit& hit);
  static engine::Ray FaceRay(const engine::BoxCollider& box, const engine::Vector3& offset, int sx,
                             int sy, int sz, const engine::Vector3& direction);
  void ResolveGroundCollision();
  void ResolveObstacleCollision();

  // Metres per surface material are a tuning aid of the development tools; a normal run of the
  // game leaves them off.
  static inline bool trackSurfaceDistances = false;

  // ----- Lifecycle.
  int executionOrder() const override { return execution_order::kCarMovement; }
  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  void ReadInput();
  void UpdateWheelVisuals();
  void ReleaseConstraints();
  void StoreCheckpointState();
  void FinishSoftReset(bool restoreCheckpointMotion);

  void ApplyTiltForces();
  void UpdateSteering();
  void ComputeGrip();
  void ComputeResistance();
  void DampAngularVelocity();
  void ComputeYawRate();
  void SumForces();
  void ApplyForces();
  void TrackSurfaceDistances();
  // Throttle and brake as the race allows them: both 0 unless the race is in progress.
  void RaceInput(float& f, float& b) const;
  // The torque that changes the angular velocity by `deltaOmega` within one step.
  engine::Vector3 TorqueForAngularChange(const engine::Vector3& deltaOmega) const;
  // Bounds the depenetration walk: beyond this the box cannot leave the collider along its normal.
  static int MaxDepenetrationSteps(const engine::BoxCollider& box, const engine::Vector3& d);

  engine::Ref<engine::BoxCollider> opponentCollider_;
  // Trigger contacts with other cars' volumes: both of this car's boxes may touch the same volume.
  int opponentContacts_ = 0;
  std::optional<engine::Vector3> lastSurfacePosition_;
  // Scratch rays of the overlap test, one list per box axis, reused every test.
  std::array<engine::Ray, 8> raysZ_{}, raysX_{}, raysY_{};
  engine::RaycastHit sweepHit_;
  engine::Subscription raceStartSubscription_;
  engine::Subscription checkpointSubscription_;
  // The angular velocity between two samples of the run being played, kept while the playback
  // stays between the same two: it depends on nothing else. SetupForReplay forgets it.
  const Replay* replayRateRun_ = nullptr;
  int replayRatePointer_ = -1;
  engine::Vector3 replayRate_ = engine::kZero;
  // The Euler angles of the later sample of that pair: moving on to the next pair starts from
  // them, so each sample's angles are worked out once.
  int replayEulerSample_ = -1;
  engine::Vector3 replayEuler_ = engine::kZero;
};

}  // namespace kolvex
