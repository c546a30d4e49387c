#pragma once
// The race camera, the one camera of a race scene. It chases the car the race gives it: each race
// starts with a move from a mount on the car into the chase position, timed to the countdown; it
// pulls in ("drama") while the player steers or coasts, drops back and climbs while the car is in
// the air, leans with the car, turns its view toward the car's velocity rather than its nose,
// blends into the car's bumper mount where the track asks for it, and after the finish orbits the
// car until it settles into a slow spin. It applies the graphics settings (frame rate, render
// scale) when a race scene opens and the showroom's when it closes.
//
// It keeps what it needs to jump back to the moment of the last completed checkpoint, so a car
// put back there is seen as it was seen then.
//
// Times are level times; angles in degrees.

#include <memory>
#include <optional>

#include "core/gameplay_settings.h"
#include "engine/animation_curve.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/math.h"

namespace kolvex {

class CarMovement;
class CarVisuals;

class FollowCamera : public engine::Component {
 public:
  // What the camera was doing when the last checkpoint was completed.
  struct CheckpointSnapshot {
    engine::Vector3 position = engine::kZero;
    engine::Quaternion rotation = engine::Identity();
    float currentHeight = 0;
    float currentDistance = 0;
    float drama = 0;
    float currentTransitionDuration = 0;
    float transitionStartTime = 0;
    float targetFixedness = 0;
    float fixedness = 0;
    engine::Vector3 cameraUp = engine::kUp;
  };

  // ----- Tuning (FollowCamera.json may set any of these by its name, through
  // FollowCameraTuning; `drama` and the last three are state) and the references that
  // CreateRaceCamera and the race set.
  engine::Ref<CarVisuals> targetCar;
  engine::Ref<CarMovement> targetCarMovement;
  engine::Vector2 positionClose{4.5f, 1.4f};   // x: distance behind the car, y: height
  engine::Vector2 positionNormal{6.0f, 2.0f};
  engine::Vector2 positionFar{8.0f, 3.2f};
  float speedFollowThreshold = 5;
  float drama = 0;
  bool autoDrama = true;
  float autoDramaChangeSpeed = 0.5f;
  float airTimeMax = 1;
  float maxLean = 1;
  float maxLeanDegrees = 5;
  float airborneToGroundTransitionTime = 0.5f;
  engine::Ref<engine::Transform> followCameraTransform;
  float distanceChangeSpeed = 4;
  float heightChangeSpeed = 2;
  float rotationDampingX = 6, rotationDampingY = 6, rotationDampingZ = 6;
  float transitionDuration = 0.6f;
  float transitionReturnDuration = 0.8f;
  float lookHeight = 1;
  // Length of the start-of-race move (s); the race's countdown is this plus 3 s.
  float introDuration = 0;
  float velocityFollowAngleMin = 10;
  std::shared_ptr<const RenderPipelineSettings> settings;
  engine::AnimationCurve introCurve = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
  float outroTransitionDuration = 2;
  float outroHeight = 1.5f, outroDistance = 6;
  float outroPitch = 10;
  float outroAngleDamping = 2;
  float outroAngleMinDamping = 0.3f;
  float outroDampingEaseTime = 3;
  float outroMinAngleSpeed = 10;
  float duelResultsAnimationSpeed = 5;
  float startKeepForwardTime = 0.5f;
  float groundNormalSpeed = 60;
  float directionDamping = 4;
  float fixedness = 0;
  float targetFixedness = 0;
  float currentTransitionDuration = 0;

  // ----- Run-time state.
  engine::Ref<engine::Transform> pivot;
  engine::Ref<engine::Transform> bumperMount;
  float currentDistance = 0;
  float currentHeight = 0;
  engine::Vector3 cameraUp = engine::kUp;
  engine::Vector3 followDirection = engine::kForward;
  engine::Vector3 previousDirection = engine::kForward;
  float lastGroundedTime = 0;
  float lastAirborneTime = 0;
  float transitionStartFixedness = 0;
  float transitionStartTime = 0;
  float introStartTime = 0;
  engine::Vector3 introStartPosition = engine::kZero;
  engine::Quaternion introStartRotation = engine::Identity();
  engine::Vector3 introTargetPosition = engine::kZero;
  engine::Quaternion introTargetRotation = engine::Identity();
  engine::Vector3 introPosition = engine::kZero;
  engine::Quaternion introRotation = engine::Identity();
  bool isActive = false;
  bool outroPending = false;
  float outroStartTime = 0;
  float opponentFinishTime = 0;
  bool isSpinning = false;
  float spinSpeed = 0;
  bool hadOpponent = false;
  float orbitDistance = 0, orbitHeight = 0, orbitYaw = 0, orbitLookYaw = 0, orbitPitch = 0,
        orbitRoll = 0;
  std::optional<CheckpointSnapshot> checkpointSnapshot;

  // ----- Operations.
  void SetTarget(CarMovement* car);
  // Starts a blend of `fixedness` toward `target` (1: the bumper mount, 0: the chase pose).
  void Transition(float target);
  // Back to the snapshot of the last completed checkpoint; nothing when none was taken.
  void Restore();
  // The duel results screen: from the target car's results mount, looking at the car.
  void InitDuelResultsAnimation();
  // Fills the snapshot (the checkpoint index is not used).
  void OnCheckpointComplete(int index);
  void HandleReset();
  void OnRaceEnd();
  void OnOpponentFinished();

  // Graphics of a race scene: the stored frame rate and render scale.
  static void ApplyRaceGraphicSettings(const RenderPipelineSettings* settings);
  // Graphics of a showroom scene: the showroom render scale at a fixed 30 frames per second.
  static void ApplyShowroomGraphicSettings(const RenderPipelineSettings& settings);

  bool IsSettledOnGround() const;
  // The stages, as the tests and tools name them.
  enum class Stage { Inactive, Intro, Chase, Outro, Spinning, ResultsSpin };
  Stage stage() const { return stage_; }

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void UpdateDrama();
  void UpdateDistance();
  void UpdateHeight();
  engine::Vector3 GetFollowDirection();
  void UpdateIntro(const engine::Vector3& blendedPosition, const engine::Quaternion& blendedRotation,
                   float elapsed);
  void MeasureOrbit();
  void UpdateOutro();
  void PlaceOnOrbit(float distance, float height, float yaw, float lookYaw, float pitch, float roll);
  void SetPose(const engine::Vector3& position, const engine::Quaternion& rotation);

  Stage stage_ = Stage::Inactive;
  engine::Subscription resetSubscription_;
  engine::Subscription raceEndSubscription_;
  engine::Subscription opponentEndSubscription_;
  engine::Subscription checkpointSubscription_;
};

}  // namespace kolvex
