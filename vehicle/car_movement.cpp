/*
 * Handles a car's life around the physics step: set-up, the choice of mode, soft resets, input and
 * opponent contacts. A car holding a replay is posed in Update and skips the simulation in
 * FixedUpdate; one without a replay is simulated. Checkpoint events store the car's motion and
 * pose, which SoftReset can bring back later in two halves, the second queued on the main-thread
 * invoker. Update also closes the frame for the modifiers that other components write, using the
 * launch traction once more before it sets them back to neutral.
 */
#include "vehicle/car_movement.h"

#include <cmath>

#include "core/main_thread_invoker.h"
#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "race/checkpoint.h"
#include "race/finish.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "vehicle/gearbox.h"
#include "vehicle/launch_control.h"
#include "vehicle/presentation/follow_camera.h"
#include "vehicle/sensor.h"
#include "vehicle/wheel.h"

namespace kolvex {

using engine::Vector3;

// ------------------------------------------------------------------------------ set-up

void CarMovement::Awake() {
  // The wheel references must be set before this runs: the array is a copy, so a wheel assigned
  // later would not appear in it.
  body = GetComponent<engine::Rigidbody>();
  wheels = {wheelFL, wheelFR, wheelRL, wheelRR};
  // One probe per physics step at any speed.
  if (Wheel* fl = wheelFL.get()) {
    if (engine::WheelCollider* c = fl->collider.get()) c->ConfigureVehicleSubsteps(1000, 1, 1);
  }
  const engine::Transform& self = transform();
  // Positions are taken in the car's own frame, so the spawn pose does not affect the
  // measurements. A missing wheel counts as lying at the origin.
  auto local = [&](const engine::Ref<Wheel>& w) {
    return w ? self.InverseTransformPoint(w->transform().position()) : engine::kZero;
  };
  // With the default template the front wheels are at z 1.3 and the rear at -1.3, a wheelbase of
  // 2.6; the rear pair at x -0.8 and 0.8 gives a track width of 1.6.
  wheelbase = std::abs(local(wheelFL).z - local(wheelRL).z);
  trackWidth = std::abs(local(wheelRR).x - local(wheelRL).x);
  powerMultiplier = gripMultiplier = tractionFromLaunchControl = longitudinalTiltMultiplier = 1;
}

void CarMovement::Start() {
  ApplyMassSettings();
  ApplySprings();
  ApplyInertiaTensor();
  // Taken before the car has settled; SoftReset returns here when it has no better place.
  spawnPosition = transform().position();
  spawnRotation = transform().rotation();
  // Before the start the car may settle on its springs and tip, but neither move nor turn.
  if (engine::Rigidbody* rb = body.get()) {
    rb->SetConstraints(engine::kFreezePositionX | engine::kFreezePositionZ |
                       engine::kFreezeRotationY);
  }
  // The timer must already exist at this point. Without one neither handler is subscribed, and the
  // constraints set above are not lifted by a race start.
  if (RaceTimer* timer = RaceTimer::Latest()) {
    raceStartSubscription_ = timer->OnRaceStart.Subscribe([this] { ReleaseConstraints(); });
    checkpointSubscription_ =
        timer->OnCheckpointComplete.Subscribe([this](int) { StoreCheckpointState(); });
  }
}

// Both handlers capture this component by raw pointer, so the subscriptions must end before it is
// gone.
void CarMovement::OnDestroy() {
  raceStartSubscription_.Reset();
  checkpointSubscription_.Reset();
  OnReset.Clear();
}

void CarMovement::ReleaseConstraints() {
  // A tilt car keeps its start constraints for good: it may settle and tip, but not travel or
  // turn.
  if (isTiltCar) return;
  if (engine::Rigidbody* rb = body.get()) rb->SetConstraints(engine::kConstraintsNone);
}

void CarMovement::StoreCheckpointState() {
  // Velocities come from this component's own fields, not from the rigid body. The stored values
  // feed only the kind of reset that resumes from a checkpoint with its motion.
  lastCheckpointVelocity = velocity;
  lastCheckpointAngularVelocity = angularVelocity;
  lastCheckpointPosition = transform().position();
  lastCheckpointRotation = transform().rotation();
  if (const Gearbox* box = gearbox.get()) lastCheckpointGear = box->currentGear;
}

// ------------------------------------------------------------------------------ modes

void CarMovement::SetupForDriving() {
  isPlayerControlled = true;
  if (engine::Rigidbody* rb = body.get()) {
    rb->SetIsKinematic(false);
    rb->SetCollisionDetectionMode(engine::CollisionDetectionMode::ContinuousDynamic);
    // A driven car is filmed and drawn where it is at the frame's time, not at its last step's
    // (frames of 30 or 60 a second fall between the 50 steps a second).
    rb->SetInterpolation(engine::RigidbodyInterpolation::Extrapolate);
  }
  // Only replayed and tilt cars take the tilt levers from the common stats; a driven car has both
  // at zero.
  lateralTilt = longitudinalTilt = 0;
  if (engine::BoxCollider* v = volumeCollider.get()) {
    v->gameObject().SetLayer(engine::LayerMask::NameToLayer("CarVolume"));
  }
}

void CarMovement::SetupForReplay(std::shared_ptr<const Replay> run, bool useCarBodyLayer) {
  // Both refusals come before anything is changed, so a rejected run leaves the car in the mode it
  // was in.
  if (!run) {
    engine::Log::Error("Car '{}': no replay to play", gameObject().name());
    return;
  }
  if (std::optional<std::string> problem = run->PlaybackProblem()) {
    // Runs come from other players: one that cannot be played is no run at all.
    engine::Log::Error("Car '{}': {}", gameObject().name(), *problem);
    return;
  }
  replay = std::move(run);
  // The cached rate is keyed by the run's address and sample index. A new run could be allocated
  // where the old one was, so the cache is cleared explicitly instead of relying on the address to
  // differ.
  replayRateRun_ = nullptr;
  replayRatePointer_ = -1;
  replayEulerSample_ = -1;
  isPlayerControlled = false;
  if (engine::Rigidbody* rb = body.get()) {
    rb->SetCollisionDetectionMode(engine::CollisionDetectionMode::ContinuousSpeculative);
    rb->SetIsKinematic(true);
  }
  if (carStatsCommon) {
    lateralTilt = carStatsCommon->lateralTiltLever;
    longitudinalTilt = carStatsCommon->longitudinalTiltLever;
  }
  // On the "CarBody" layer this box no longer passes the layer test in other cars' trigger
  // handlers, so it does not count as an opponent overlap for them.
  if (useCarBodyLayer) {
    if (engine::BoxCollider* v = volumeCollider.get()) {
      v->gameObject().SetLayer(engine::LayerMask::NameToLayer("CarBody"));
    }
  }
}

void CarMovement::SetupForTilting(CarMovement& realCar) {
  tiltSource = realCar;
  isPlayerControlled = false;
  // Makes ReleaseConstraints leave this car alone when the race starts.
  isTiltCar = true;
  if (carStatsCommon) {
    lateralTilt = carStatsCommon->lateralTiltLever;
    longitudinalTilt = carStatsCommon->longitudinalTiltLever;
  }
  if (LaunchControl* lc = launchControl.get()) lc->gameObject().SetActive(false);
}

void CarMovement::StopPhysics() {
  if (engine::Rigidbody* rb = body.get()) rb->SetIsKinematic(true);
  SetEnabled(false);
}

void CarMovement::RollOver() {
  engine::Rigidbody* rb = body.get();
  if (!rb) return;
  // VelocityChange ignores mass, so the tuned value is a change of speed: 3 adds 3 m/s upwards
  // whatever the car weighs. The lift is along the world's up axis, while the roll is about the
  // car's own forward axis.
  rb->AddForce(Vector3(0, rolloverForce, 0), engine::ForceMode::VelocityChange);
  rb->AddTorque(transform().forward() * rollOverTorque, engine::ForceMode::VelocityChange);
}

void CarMovement::Spin() {
  if (engine::Rigidbody* rb = body.get()) {
    rb->AddTorque(transform().up() * spinTorque, engine::ForceMode::VelocityChange);
  }
}

// ------------------------------------------------------------------------------ soft reset

void CarMovement::SoftReset(Checkpoint* checkpoint, bool toResetTransform) {
  engine::Rigidbody* rb = body.get();
  if (!rb) return;
  rb->SetIsKinematic(true);
  rb->SetCollisionDetectionMode(engine::CollisionDetectionMode::ContinuousSpeculative);

  // Four cases: a checkpoint with toResetTransform uses the checkpoint's reset pose; a checkpoint
  // alone uses the stored state; toResetTransform alone uses the finish sensor; neither keeps the
  // spawn pose.
  Vector3 position = spawnPosition;
  engine::Quaternion rotation = spawnRotation;
  if (checkpoint && toResetTransform) {
    const engine::Transform* t = checkpoint->resetTransform.get();
    if (!t) t = &checkpoint->transform();
    position = t->position();
    rotation = t->rotation();
  } else if (checkpoint) {
    position = lastCheckpointPosition;
    rotation = lastCheckpointRotation;
    // The gear is restored only in this case, the same one in which FinishSoftReset gives the
    // motion back.
    if (Gearbox* box = gearbox.get()) box->currentGear = lastCheckpointGear;
  } else if (toResetTransform) {
    // If the timer, the finish or its sensor is missing, the spawn pose chosen above stands.
    const RaceTimer* timer = RaceTimer::Latest();
    const Finish* finish = timer ? timer->finish.get() : nullptr;
    const Sensor* sensor = finish ? finish->sensor.get() : nullptr;
    if (sensor) {
      position = sensor->transform().position();
      rotation = sensor->transform().rotation();
    }
  }
  rb->SetPosition(position);
  rb->SetRotation(rotation);
  rb->SetVelocity(engine::kZero);
  rb->SetAngularVelocity(engine::kZero);
  // Listeners see the new pose, but the body is still kinematic and any stored motion has not been
  // returned yet.
  OnReset.Raise();

  // The car stays kinematic until the next drain; a car destroyed by then is left alone.
  const engine::Ref<CarMovement> self(this);
  // Worked out now and captured as a bool, so the queued call does not hold the checkpoint
  // pointer.
  const bool restoreMotion = checkpoint && !toResetTransform;
  MainThreadInvoker::Instance().InvokeInvoke([self, restoreMotion] {
    if (CarMovement* car = self.get()) car->FinishSoftReset(restoreMotion);
  });
}

void CarMovement::FinishSoftReset(bool restoreCheckpointMotion) {
  engine::Rigidbody* rb = body.get();
  if (!rb) return;
  // Must come before the forces below, because a kinematic body does not respond to them.
  rb->SetIsKinematic(false);
  rb->SetCollisionDetectionMode(engine::CollisionDetectionMode::ContinuousDynamic);
  if (!restoreCheckpointMotion) return;
  // SoftReset zeroed both velocities, so adding the stored ones restores them: 0 plus 30 m/s is 30
  // m/s again.
  rb->AddForce(lastCheckpointVelocity, engine::ForceMode::VelocityChange);
  rb->AddTorque(lastCheckpointAngularVelocity, engine::ForceMode::VelocityChange);
  if (Race* race = Race::Latest()) {
    if (FollowCamera* camera = race->followCamera.get()) camera->Restore();
  }
}

// ------------------------------------------------------------------------------ per frame

void CarMovement::ReadInput() {
  // The order is the priority: an ended race silences every car, then come the player's controls,
  // then the replay sample. A car with none of these, or with a replay pointer outside the
  // samples, gets neutral input.
  const RaceTimer* timer = RaceTimer::Latest();
  if (timer && timer->RaceEnded()) {
    input = {};
  } else if (isPlayerControlled) {
    const DrivingInput* driving = DrivingInput::Latest();
    input = driving ? driving->lastInput : DrivingInputSnapshot{};
  } else if (replay && replayPointer >= 0 &&
             static_cast<size_t>(replayPointer) < replay->points.size()) {
    const ReplayPoint& p = replay->points[static_cast<size_t>(replayPointer)];
    input.forward = p.forward;
    input.backward = p.backward;
    // Left and right held together cancel out: -1 + 1 = 0.
    input.steer = (p.left ? -1.0f : 0.0f) + (p.right ? 1.0f : 0.0f);
  } else {
    input = {};
  }
}

void CarMovement::UpdateWheelVisuals() {
  // With time stopped the wheels keep the pose they were last drawn in.
  if (engine::Approximately(engine::Time::timeScale(), 0.0f)) return;
  RenderWheels();
}

void CarMovement::Update() {
  ReadInput();
  if (replay) {
    PlayReplay();
  } else {
    UpdateWheelVisuals();
  }
  // The launch traction of this frame still counts here; it is reset just below.
  const float k = (tractionFromSideslip < 1 || tractionFromLaunchControl < 1) ? tractionFromPressure
                                                                              : 1.0f;
  // Pressure counts only when sideslip or launch control already costs traction. With pressure
  // 0.9, sideslip 0.8 and launch 0.5 the result is 1 - 0.36 = 0.64; with the last two at 1 it is
  // 0, whatever the pressure.
  wheelspin = 1 - k * tractionFromSideslip * tractionFromLaunchControl;
  // A writer has to set its modifier again each frame. A value written after this point lasts
  // until the next Update, including any physics steps in between.
  powerMultiplier = gripMultiplier = longitudinalTiltMultiplier = powerBoost =
      tractionFromLaunchControl = 1;
}

void CarMovement::FixedUpdate() {
  if (!replay) SimulateStep();
  // Cleared even when the step is skipped for a replay, so an override never outlives one fixed
  // update.
  overrideBraking.reset();
}

// ------------------------------------------------------------------------------ opponent overlap

void CarMovement::OnTriggerEnter(engine::Collider& other) {
  if (other.gameObject().layer() != engine::LayerMask::NameToLayer("CarVolume")) return;
  // Both boxes of this car can touch the same volume; the overlap begins with the first contact.
  if (opponentContacts_++ > 0) return;
  // Reached only when the count goes from 0 to 1, so the event is raised once per overlap and not
  // once per box.
  overlappingOpponent = true;
  OnOpponentOverlap.Raise();
}

void CarMovement::OnTriggerExit(engine::Collider& other) {
  if (other.gameObject().layer() != engine::LayerMask::NameToLayer("CarVolume")) return;
  // Going from 2 contacts to 1 returns here and the overlap goes on; from 1 to 0 it falls through
  // and ends. An exit at 0 skips the decrement, so the count cannot turn negative.
  if (opponentContacts_ > 0 && --opponentContacts_ > 0) return;
  opponentContacts_ = 0;
  overlappingOpponent = false;
}

}  // namespace kolvex
