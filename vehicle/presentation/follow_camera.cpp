/*
 * Films the followed car through a race: an intro swing, the chase view with an optional blend to
 * a mount on the car, and an outro orbit. HandleReset chooses the car and arms the intro; from
 * then on LateUpdate does the work, updating drama, distance, height and follow direction before
 * it builds the chase pose and picks the stage. Race events merely set flags and times for
 * LateUpdate to act on. Times are level times, and the graphics settings are applied on Awake and
 * swapped on destruction.
 */
#include "vehicle/presentation/follow_camera.h"

#include <cmath>

#include "core/stored_settings.h"
#include "engine/log.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/quality_settings.h"
#include "engine/render/screen.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "race/duel_session.h"
#include "race/finish.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "vehicle/car_movement.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/sensor.h"

namespace kolvex {

using engine::Quaternion;
using engine::Vector3;

namespace {

float Now() { return engine::Time::timeSinceLevelLoad(); }
float FrameTime() { return engine::Time::deltaTime(); }

// Carries over the name and render scale; the engine asset's other fields keep their defaults.
std::shared_ptr<const engine::RenderPipelineAsset> ToEngineAsset(const RenderPipelineAsset& a) {
  auto out = std::make_shared<engine::RenderPipelineAsset>();
  out->name = a.name;
  out->renderScale = a.renderScale;
  return out;
}

// The common part of the race and showroom settings.
void ApplyGraphics(const RenderPipelineAsset* full, const RenderPipelineAsset* threeQuarters,
                   const RenderPipelineAsset* half, int frameRate) {
  // Stored resolutions of 100, 75 and 50 percent each map to an asset. Another value, or an absent
  // asset, leaves the current pipeline in place while the frame rate below is still applied.
  const int resolution = StoredSettings::GetResolution();
  const RenderPipelineAsset* chosen = resolution == 100 ? full
                                      : resolution == 75 ? threeQuarters
                                      : resolution == 50 ? half
                                                         : nullptr;
  if (chosen) engine::QualitySettings::SetRenderPipeline(ToEngineAsset(*chosen));
  const engine::Resolution native = engine::Screen::currentResolution();
  // The screen stays at its native size; the stored resolution acts through the pipeline's render
  // scale.
  engine::Screen::SetResolution(native.width, native.height, true, frameRate);
  // With vsync off, pacing is left to the target frame rate.
  engine::QualitySettings::SetVSyncCount(0);
  engine::Application::SetTargetFrameRate(frameRate);
}

bool DuelOutcomeIs(DuelOutcome outcome) {
  const DuelSession& duel = DuelSession::Instance();
  return duel.duelResult && duel.duelResult->outcome == outcome;
}

}  // namespace

// ------------------------------------------------------------------------------ graphics

void FollowCamera::ApplyRaceGraphicSettings(const RenderPipelineSettings* s) {
  const int fps = StoredSettings::GetInt(keys::kFps, defaults::kFps);
  // A rate below 1 skips the whole call, the render pipeline included.
  if (fps < 1) {
    engine::Log::Warning("Stored frame rate {} ignored", fps);
    return;
  }
  ApplyGraphics(s ? &s->resolutionFullAsset : nullptr, s ? &s->resolutionThreeQuartersAsset : nullptr,
                s ? &s->resolutionHalfAsset : nullptr, fps);
}

void FollowCamera::ApplyShowroomGraphicSettings(const RenderPipelineSettings& s) {
  ApplyGraphics(&s.resolutionFullShowroomAsset, &s.resolutionThreeQuartersShowroomAsset,
                &s.resolutionHalfShowroomAsset, 30);
}

// ------------------------------------------------------------------------------ lifecycle

void FollowCamera::Awake() {
  // The chase pose is kept on an object of its own, so the intro and the mount blend, which move
  // the real camera, don't feed into next frame's rotation damping.
  followCameraTransform = engine::GameObject::Create("FollowCameraTransform").transform();
  ApplyRaceGraphicSettings(settings.get());
}

// Subscribes to whatever race and timer exist at this moment. The subscriptions are members
// because dropping one unsubscribes, which ties the captured this to the camera's lifetime.
void FollowCamera::Start() {
  if (Race* race = Race::Latest()) {
    resetSubscription_ = race->OnReset.Subscribe([this] { HandleReset(); });
  }
  if (RaceTimer* timer = RaceTimer::Latest()) {
    raceEndSubscription_ = timer->OnRaceEnd.Subscribe([this] { OnRaceEnd(); });
    opponentEndSubscription_ = timer->OnOpponentRaceEnd.Subscribe([this] { OnOpponentFinished(); });
    checkpointSubscription_ =
        timer->OnCheckpointComplete.Subscribe([this](int i) { OnCheckpointComplete(i); });
  }
}

// Pipeline, resolution and frame rate are global, so they outlast this camera unless the showroom
// values are put in their place.
void FollowCamera::OnDestroy() {
  if (settings) ApplyShowroomGraphicSettings(*settings);
}

// ------------------------------------------------------------------------------ operations

void FollowCamera::SetTarget(CarMovement* car) {
  targetCarMovement = car;
  CarVisuals* visuals = car ? car->GetComponent<CarVisuals>() : nullptr;
  targetCar = visuals;
  bumperMount = visuals ? visuals->cameraPosition : engine::Ref<engine::Transform>();
  // A car without its visuals is still followed, by its own pose.
  if (visuals) {
    pivot = visuals->transform();
  } else if (car) {
    pivot = car->transform();
  } else {
    pivot.reset();
  }
}

// Starts a blend between the chase view (0) and the mount on the car (1) from the present
// fixedness, so a reversal midway doesn't jump. At 0.4, a call with 0 runs from 0.4 to 0 over
// transitionReturnDuration.
void FollowCamera::Transition(float target) {
  const float now = Now();
  // Repeating the same target while its blend is young is ignored; otherwise a caller asking every
  // frame would keep restarting the clock.
  if (engine::Approximately(target, targetFixedness) && now - transitionStartTime < transitionDuration) {
    return;
  }
  currentTransitionDuration = fixedness < target ? transitionDuration : transitionReturnDuration;
  transitionStartFixedness = fixedness;
  targetFixedness = target;
  transitionStartTime = now;
}

// Returns to the state saved at the last checkpoint, or does nothing if none was passed. The chase
// transform gets the camera's pose too, so damping resumes from what is on screen.
void FollowCamera::Restore() {
  if (!checkpointSnapshot) return;
  const CheckpointSnapshot& s = *checkpointSnapshot;
  currentDistance = s.currentDistance;
  currentHeight = s.currentHeight;
  drama = s.drama;
  transform().SetPositionAndRotation(s.position, s.rotation);
  if (engine::Transform* follow = followCameraTransform.get()) {
    follow->SetPositionAndRotation(s.position, s.rotation);
  }
  fixedness = s.fixedness;
  targetFixedness = s.targetFixedness;
  currentTransitionDuration = s.currentTransitionDuration;
  transitionStartTime = s.transitionStartTime;
  cameraUp = s.cameraUp;
  if (const engine::Transform* p = pivot.get()) {
    // The directions aren't part of the snapshot and are taken from the pivot as it stands, so the
    // car should be back in place before this call. Keeping the old ones would make the view swing
    // round from the earlier heading.
    previousDirection = followDirection = engine::Normalized(p->forward());
  }
}

// Saves what Restore needs, replacing the snapshot of the previous checkpoint.
void FollowCamera::OnCheckpointComplete(int /*index*/) {
  CheckpointSnapshot s;
  s.position = transform().position();
  s.rotation = transform().rotation();
  s.currentHeight = currentHeight;
  s.currentDistance = currentDistance;
  s.drama = drama;
  s.currentTransitionDuration = currentTransitionDuration;
  s.transitionStartTime = transitionStartTime;
  s.targetFixedness = targetFixedness;
  s.fixedness = fixedness;
  s.cameraUp = cameraUp;
  checkpointSnapshot = s;
}

// Puts the camera on the car's outro mount, facing the car. This is the starting pose that the
// results spin in LateUpdate turns about; without a mount or pivot the camera stays where it is.
void FollowCamera::InitDuelResultsAnimation() {
  const CarVisuals* visuals = targetCar.get();
  const engine::Transform* mount = visuals ? visuals->cameraPositionOutro.get() : nullptr;
  const engine::Transform* p = pivot.get();
  if (!mount || !p) return;
  transform().SetPosition(mount->position());
  transform().LookAt(p->position());
}

void FollowCamera::OnRaceEnd() {
  isSpinning = false;
  // The orbit isn't measured here: LateUpdate first sets that frame's chase pose and then measures
  // it, so the outro starts from what the viewer sees.
  outroPending = true;
  const Race* race = Race::Latest();
  hadOpponent = race && race->opponentCar;
}

void FollowCamera::OnOpponentFinished() { opponentFinishTime = Now(); }

void FollowCamera::SetPose(const Vector3& position, const Quaternion& rotation) {
  transform().SetPositionAndRotation(position, rotation);
}

// Cuts to the start of the intro, with distance, height and drama snapped to their resting values
// instead of eased. Without a pivot it returns before activating the camera.
void FollowCamera::HandleReset() {
  Race* race = Race::Latest();
  SetTarget(race ? race->car.get() : nullptr);
  drama = 0;
  currentDistance = positionNormal.x;
  currentHeight = positionNormal.y;
  const engine::Transform* p = pivot.get();
  if (!p) return;  // nothing to film yet
  const Vector3 P = p->position();
  const Vector3 U = p->up();
  // In the car's own frame this is straight behind and above it.
  const Vector3 chasePosition = p->TransformPoint(Vector3(0, currentHeight, -currentDistance));
  const Quaternion chaseRotation = engine::LookRotation(P + U * lookHeight - chasePosition, U);
  if (engine::Transform* follow = followCameraTransform.get()) {
    follow->SetPositionAndRotation(chasePosition, chaseRotation);
  }
  const CarVisuals* visuals = targetCar.get();
  const engine::Transform* introMount = visuals ? visuals->cameraPositionIntro.get() : nullptr;
  // Without an intro mount the intro begins at the chase position.
  const Vector3 introStart = introMount ? introMount->position() : chasePosition;
  targetFixedness = 0;
  transitionStartTime = 0;
  introStartPosition = introStart;
  introStartRotation = engine::LookRotation(P - introStart, U);
  SetPose(introStartPosition, introStartRotation);
  introStartTime = Now();
  isActive = true;
  stage_ = Stage::Intro;
}

// ------------------------------------------------------------------------------ every frame

bool FollowCamera::IsSettledOnGround() const {
  // Settled means grounded for longer than airborneToGroundTransitionTime. With 0.5, a car last
  // airborne at 10.0 is settled after 10.5, so a short bounce doesn't flip the camera between its
  // ground and air behaviour.
  const CarMovement* car = targetCarMovement.get();
  if (!car || !car->grounded) return false;
  // A time of about 0 stands for a car that hasn't been airborne yet, which needs no waiting.
  if (engine::Approximately(lastAirborneTime, 0.0f)) return true;
  return Now() - lastAirborneTime > airborneToGroundTransitionTime;
}

// Moves drama toward its target at a limited rate; 0 selects the normal camera position and 1 the
// close one.
void FollowCamera::UpdateDrama() {
  if (!autoDrama) return;
  const RaceTimer* timer = RaceTimer::Latest();
  const CarMovement* car = targetCarMovement.get();
  float target = 0;
  float rate = autoDramaChangeSpeed;
  if (timer && timer->inProgress) {
    if (car && IsSettledOnGround() && engine::Magnitude(car->velocity) > speedFollowThreshold) {
      // Above the speed threshold, steering or coasting pulls the camera in, and accelerating
      // straight ahead lets it out again.
      target = car->input.steer != 0 ? 1.0f : (car->accelerating ? 0.0f : 1.0f);
    }
  } else if (timer && !timer->raceStarted && introDuration > 0) {
    // The camera pulls in over the last introDuration seconds of the countdown.
    target = engine::Clamp01((introDuration + timer->currentTime) / introDuration);
    // This is the pace at which the target itself climbs, so drama keeps up with the countdown.
    // With a duration of 4 s the target is 0.25 at -3 s and 1 at the start.
    rate = 1 / introDuration;
  }
  drama = engine::MoveTowards(drama, target, rate * FrameTime());
}

// On settled ground the target lies between normal and close by drama; otherwise it moves from
// normal toward far with the time in the air, 0.5 s of an airTimeMax of 2 being a quarter of the
// way. Just after landing, lastGroundedTime is the current time, so the target is the normal
// distance until the car is settled.
void FollowCamera::UpdateDistance() {
  const float target =
      IsSettledOnGround()
          ? engine::Lerp(positionNormal.x, positionClose.x, drama)
          : engine::Lerp(positionNormal.x, positionFar.x,
                         airTimeMax > 0 ? (Now() - lastGroundedTime) / airTimeMax : 1.0f);
  currentDistance = engine::MoveTowards(currentDistance, target, distanceChangeSpeed * FrameTime());
}

// Works as UpdateDistance does, on the y values and with a speed of its own, so height and
// distance may arrive at different times.
void FollowCamera::UpdateHeight() {
  const float target =
      IsSettledOnGround()
          ? engine::Lerp(positionNormal.y, positionClose.y, drama)
          : engine::Lerp(positionNormal.y, positionFar.y,
                         airTimeMax > 0 ? (Now() - lastGroundedTime) / airTimeMax : 1.0f);
  currentHeight = engine::MoveTowards(currentHeight, target, heightChangeSpeed * FrameTime());
}

// Returns the direction the camera looks along, between the car's nose and its velocity. The
// result isn't unit length, since the velocity keeps its magnitude through the blend; LateUpdate
// normalises it.
Vector3 FollowCamera::GetFollowDirection() {
  const engine::Transform& p = *pivot.get();
  const Vector3 F = engine::Normalized(p.forward());
  const RaceTimer* timer = RaceTimer::Latest();
  const CarMovement* car = targetCarMovement.get();
  // Until startKeepForwardTime the nose direction is used undamped, so the first metres of a race
  // don't sway the view.
  if (!timer || !car || !timer->raceStarted || timer->currentTime < startKeepForwardTime) return F;
  const bool settled = IsSettledOnGround();
  Vector3 v = car->velocity;
  // On the ground, motion along the car's up axis is dropped so that bumps don't tilt the
  // direction.
  if (settled) v = engine::ProjectOnPlane(v, p.up());
  // At a standstill or outside the race a tiny vector along the nose takes over, which keeps the
  // normalisation below well defined.
  if (engine::Magnitude(v) < 0.01f || !timer->inProgress) v = F * 0.01f;
  const float grip = car->roadGrip;
  // Less grip allows a wider angle from the nose: a minimum of 20 degrees at grip 0.5 gives 40. In
  // the air or without grip the limit is half a turn, which is none.
  const float maxTurn = settled && grip > 0 ? velocityFollowAngleMin / grip * engine::kDeg2Rad : engine::kPi;
  const float length = engine::Magnitude(v);
  v = engine::RotateTowards(F, engine::Normalized(v), maxTurn, engine::kInfinity) * length;
  // k is 1 at rest and 0 at the threshold speed. With a threshold of 10, a speed of 5 and full
  // grip, the target is halfway between nose and velocity; lower grip shifts it toward the
  // velocity.
  const float k = engine::InverseLerp(speedFollowThreshold, 0, length);
  const Vector3 target = engine::Slerp(F, v, 1 - k * grip);
  return engine::Slerp(previousDirection, target, directionDamping * FrameTime());
}

// Swings the camera from its intro start to the live chase pose. Angle, horizontal distance and
// height around the car are blended separately, so the path curves round the car instead of
// cutting through it. As the target is refreshed each frame, the intro meets the chase view
// without a jump.
void FollowCamera::UpdateIntro(const Vector3& blendedPosition, const Quaternion& blendedRotation,
                               float elapsed) {
  introTargetPosition = blendedPosition;
  introTargetRotation = blendedRotation;
  const engine::Transform& p = *pivot.get();
  const Vector3 P = p.position();
  const Vector3 U = p.up();
  const Vector3 S = engine::ProjectOnPlane(introStartPosition - P, U);
  const Vector3 T = engine::ProjectOnPlane(blendedPosition - P, U);
  // Heights are unsigned distances, so both ends are taken to lie above the pivot's plane.
  const float startHeight = engine::Distance(P + S, introStartPosition);
  const float targetHeight = engine::Distance(P + T, blendedPosition);
  const float w = introCurve.Evaluate(introDuration > 0 ? engine::Clamp01(elapsed / introDuration) : 1.0f);
  const Vector3 direction = engine::Normalized(engine::Slerp(S, T, w));
  const float horizontal = engine::Lerp(engine::Magnitude(S), engine::Magnitude(T), w);
  const float height = engine::Lerp(startHeight, targetHeight, w);
  introPosition = P + direction * horizontal + U * height;
  // The look point rises from the pivot, where the start rotation aims, to lookHeight, where the
  // chase view aims. It starts slowly: w of 0.5 gives about 0.29.
  const float easeInSine = 1 - std::sin((1 - w) * engine::kPi / 2);
  introRotation = engine::LookRotation(P + U * (lookHeight * easeInSine) - introPosition, U);
}

// Splits the camera's pose into distance, height and yaw around the car, plus its look yaw, pitch
// and roll relative to facing the car. PlaceOnOrbit is the inverse, so angle signs and axes have
// to stay the same in both. World up is the axis, not the car's, so a tilted car doesn't tilt the
// orbit.
void FollowCamera::MeasureOrbit() {
  const engine::Transform& self = transform();
  const Vector3 P = pivot->position();
  const Vector3 V = engine::kUp;
  const Vector3 O = self.position() - P;
  const Vector3 H = engine::ProjectOnPlane(O, V);
  orbitDistance = engine::Magnitude(H);
  // Unsigned, so the camera is taken to be above the car.
  orbitHeight = engine::Magnitude(O - H);
  orbitYaw = engine::SignedAngle(engine::kForward, H, V);
  const Vector3 forward = self.forward();
  const Vector3 Fh = engine::ProjectOnPlane(forward, V);
  // Zero means the camera faces the car horizontally.
  orbitLookYaw = engine::SignedAngle(-H, Fh, V);
  const Vector3 Rt = engine::Normalized(engine::Cross(V, -H));
  orbitPitch = engine::SignedAngle(Fh, forward, Rt);
  const Vector3 Ur = engine::Normalized(engine::Cross(-O, Rt));
  const Vector3 Uc = engine::Normalized(engine::ProjectOnPlane(self.up(), -O));
  orbitRoll = engine::SignedAngle(Ur, Uc, -O);
}

// Rebuilds a pose from the values MeasureOrbit yields, around the pivot's present position, so the
// orbit travels along with a car that is still rolling.
void FollowCamera::PlaceOnOrbit(float distance, float height, float yaw, float lookYaw, float pitch,
                                float roll) {
  const Vector3 D = engine::Euler(0, yaw, 0) * engine::kForward;
  const Vector3 Rt = engine::Normalized(engine::Cross(engine::kUp, -D));
  const Vector3 look = (engine::AngleAxis(lookYaw, engine::kUp) * engine::AngleAxis(pitch, Rt)) * (-D);
  const Vector3 O = engine::kUp * height + D * distance;
  const Vector3 up = engine::AngleAxis(roll, -O) * engine::Cross(-O, Rt);
  SetPose(pivot->position() + O, engine::LookRotation(look, up));
}

// Eases the measured orbit to the outro distance, height and pitch while look yaw and roll go to
// 0, which centres and levels the view. The measured values stay fixed as the start of the blend;
// the yaw alone is advanced from frame to frame, first turning to a reference and then spinning.
void FollowCamera::UpdateOutro() {
  // After a draw the camera rests in the pose of the first outro frame.
  if (DuelOutcomeIs(DuelOutcome::Draw)) return;
  const float now = Now();
  const float dt = FrameTime();
  const float t = outroTransitionDuration > 0 ? (now - outroStartTime) / outroTransitionDuration : 1.0f;
  const float distance = engine::Lerp(orbitDistance, outroDistance, t);
  const float height = engine::Lerp(orbitHeight, outroHeight, t);
  const float lookYaw = engine::LerpAngle(orbitLookYaw, 0, t);
  const float pitch = engine::LerpAngle(orbitPitch, outroPitch, t);
  const float roll = engine::LerpAngle(orbitRoll, 0, t);

  if (isSpinning) {
    orbitYaw = engine::Repeat(orbitYaw + spinSpeed * dt, 360.0f);
    // Keeps the yaw below 360 even if rounding in Repeat lands on it.
    if (orbitYaw >= 360.0f) orbitYaw = 0;
    stage_ = Stage::Spinning;
  } else {
    const RaceTimer* timer = RaceTimer::Latest();
    const Race* race = Race::Latest();
    const bool opponentRacing = timer && timer->opponentInProgress;
    const engine::Transform* reference = nullptr;
    // While the opponent still races the reference is the finish sensor; afterwards it is the
    // opponent's car.
    if (opponentRacing) {
      const Finish* finish = timer->finish.get();
      const Sensor* sensor = finish ? finish->sensor.get() : nullptr;
      if (sensor) reference = &sensor->transform();
    } else if (race) {
      reference = race->opponentTransform.get();
    }
    float newYaw = orbitYaw;
    // The easing and the wait before spinning count from the later of the two finishes, so a late
    // opponent starts them again.
    const float t0 = std::max(outroStartTime, opponentFinishTime);
    if (reference) {
      // Pointing from the reference through the car puts the camera on the far side, with the
      // reference behind the car in view.
      const Vector3 away = engine::ProjectOnPlane(pivot->position() - reference->position(), engine::kUp);
      const float wanted = engine::SignedAngle(engine::kForward, away, engine::kUp);
      const float damping =
          opponentRacing ? outroAngleMinDamping
                         : engine::Lerp(outroAngleMinDamping, outroAngleDamping,
                                        outroDampingEaseTime > 0
                                            ? engine::Clamp01((now - t0) / outroDampingEaseTime)
                                            : 1.0f);
      newYaw = engine::LerpAngle(orbitYaw, wanted, damping * dt);
    }
    const CarMovement* car = targetCarMovement.get();
    const CarMovement* opponent = race ? race->opponentCar.get() : nullptr;
    const bool carStill = !car || std::fabs(car->speed) < 1;
    const bool opponentStill = !hadOpponent || !opponent || std::fabs(opponent->speed) < 1;
    // Spinning begins once the easing time is over, both cars are nearly still and the turn has
    // slowed below outroMinAngleSpeed. The dt test comes first because a frame without elapsed
    // time would divide by zero.
    if (dt > 0 && now - t0 > outroDampingEaseTime && carStill && opponentStill &&
        std::fabs(engine::DeltaAngle(orbitYaw, newYaw)) / dt < outroMinAngleSpeed) {
      isSpinning = true;
      // The spin takes over the present turning rate, so there is no visible change of pace: 0.1
      // degrees in a 0.02 s frame gives 5 degrees per second. Without a reference the rate is 0
      // and the view stands still.
      spinSpeed = (newYaw - orbitYaw) / dt;
    }
    orbitYaw = newYaw;
    stage_ = isSpinning ? Stage::Spinning : Stage::Outro;
  }
  PlaceOnOrbit(distance, height, orbitYaw, lookYaw, pitch, roll);
}

// Builds this frame's camera pose. The air and ground times are stamped first because
// IsSettledOnGround, and through it drama, distance, height and direction, reads them.
void FollowCamera::LateUpdate() {
  if (!isActive) return;
  const engine::Transform* p = pivot.get();
  if (!p) return;  // the followed car is gone
  const float now = Now();
  const float dt = FrameTime();
  const DuelSession& duel = DuelSession::Instance();

  // In server mode a finished duel replaces the whole chase logic with a steady turn about the
  // car, which keeps the distance and height of the pose it starts from.
  if (duel.duelResult && StoredSettings::IsServerMode()) {
    transform().RotateAround(p->position(), engine::kUp, -duelResultsAnimationSpeed * dt);
    stage_ = Stage::ResultsSpin;
    return;
  }

  const CarMovement* car = targetCarMovement.get();
  if (car && car->grounded) {
    lastGroundedTime = now;
  } else {
    lastAirborneTime = now;
  }

  // A duration of 0 means plain chase view and also avoids the division.
  fixedness = currentTransitionDuration == 0
                  ? 0.0f
                  : engine::Lerp(transitionStartFixedness, targetFixedness,
                                 (now - transitionStartTime) / currentTransitionDuration);

  UpdateDrama();
  UpdateDistance();
  UpdateHeight();

  const Vector3 P = p->position();
  const Vector3 U = p->up();
  const Vector3 R = p->right();
  const float lean = car ? car->lean : 0.0f;
  const float leanShare = maxLean != 0 ? std::fabs(lean) / maxLean : 0.0f;
  // Up and right are 90 degrees apart, so dividing by 90 turns an angle into a slerp share. Half
  // the maximum lean with maxLeanDegrees of 18 gives 0.1, a tilt of 9 degrees; the unclamped form
  // lets a lean above the maximum tilt further.
  const Vector3 leanedUp = engine::SlerpUnclamped(U, engine::Sign(lean) * R, leanShare * maxLeanDegrees / 90);
  // When the view is heading for the mount, the up vector follows at once; in the chase view it
  // turns at a limited rate, so changes of slope come through softened.
  if (targetFixedness >= 1) {
    cameraUp = leanedUp;
  } else {
    cameraUp = engine::RotateTowards(cameraUp, leanedUp, groundNormalSpeed * engine::kDeg2Rad * dt,
                                     engine::kInfinity);
  }

  followDirection = engine::Normalized(GetFollowDirection());

  engine::Transform* followTransform = followCameraTransform.get();
  if (!followTransform) return;
  engine::Transform& follow = *followTransform;
  const Vector3 chasePosition = P - followDirection * currentDistance + U * currentHeight;
  follow.SetPosition(chasePosition);
  const Quaternion wanted = engine::LookRotation(P + cameraUp * lookHeight - chasePosition, cameraUp);
  const Quaternion C = follow.rotation();
  // The remaining turn is expressed relative to the current rotation so that its axes can be
  // damped separately. LerpAngle takes the short way: 350 degrees with a share of 0.1 becomes a
  // step of -1, not 35.
  const Vector3 E = engine::EulerAngles(engine::Inverse(C) * wanted);
  const Quaternion chaseRotation =
      C * engine::Euler(engine::LerpAngle(0, E.x, rotationDampingX * dt),
                        engine::LerpAngle(0, E.y, rotationDampingY * dt),
                        engine::LerpAngle(0, E.z, rotationDampingZ * dt));
  follow.SetRotation(chaseRotation);

  Vector3 blendedPosition = chasePosition;
  Quaternion blendedRotation = chaseRotation;
  if (const engine::Transform* mount = bumperMount.get()) {
    // Without a mount the pose stays the pure chase pose, whatever the fixedness.
    blendedPosition = chasePosition + (mount->position() - chasePosition) * engine::Clamp01(fixedness);
    blendedRotation = engine::Slerp(chaseRotation, mount->rotation(), fixedness);
  }

  const RaceTimer* timer = RaceTimer::Latest();
  const bool raceEnded = timer && timer->RaceEnded();
  // A replay or a surrender keeps the chase view after the race end instead of going to the outro.
  if (!raceEnded || duel.watchingReplay || DuelOutcomeIs(DuelOutcome::Surrendered)) {
    if (now - introStartTime > introDuration) {
      SetPose(blendedPosition, blendedRotation);
      stage_ = Stage::Chase;
    } else {
      UpdateIntro(blendedPosition, blendedRotation, now - introStartTime);
      SetPose(introPosition, introRotation);
      stage_ = Stage::Intro;
    }
  } else if (outroPending) {
    outroStartTime = now;
    // The pose has to be set before measuring, as MeasureOrbit reads the camera's own transform.
    SetPose(blendedPosition, blendedRotation);
    MeasureOrbit();
    outroPending = false;
    stage_ = Stage::Outro;
  } else {
    UpdateOutro();
  }
  // Next frame's direction is damped from this one.
  previousDirection = followDirection;
}

}  // namespace kolvex
