/*
 * Runs the launch as a sequence of flags. Start derives the perfect revs from the ground and
 * subscribes to the race timer; a countdown step then schedules Activate, which lets Update work.
 * Before the green light Update steers the revs; after it StartLaunch fixes startRpm, earlyStart
 * and endRpm once the throttle is down. Update then shapes the drive until the wheels reach endRpm
 * or the timer ends the launch.
 */
#include "vehicle/launch_control.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/layers.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "race/race_timer.h"
#include "vehicle/car_movement.h"
#include "vehicle/gearbox.h"

namespace kolvex {

bool LaunchControl::Forward() const {
  const CarMovement* car = carMovement.get();
  return car && car->input.forward;
}

float LaunchControl::Acceleration() const {
  const CarMovement* car = carMovement.get();
  return car && car->carStats ? car->carStats->acceleration : 0.0f;
}

void LaunchControl::Start() {
  active = launchDone = firstGearRequested = firstGearEngaged = launchStarted = throttleHeld = false;
  raceStartTime = throttlePressTime = 0;
  CarMovement* car = carMovement.get();
  if (!car || !carStatsCommon || !surfaces) {
    engine::Log::Error("Launch control of '{}' is missing its car or tuning", gameObject().name());
    return;
  }
  const std::vector<engine::RaycastHit> hits = engine::Physics::RaycastAll(
      car->transform().position(), engine::kDown, 10.0f, engine::LayerMask::GetMask("Ground"));
  const engine::Collider* ground = hits.empty() ? nullptr : hits.front().collider.get();
  if (!ground) {
    engine::Log::Error("No ground underneath the car?");
    return;
  }
  const Surface& surface = surfaces->GetSurface(ground->sharedMaterial());
  // The surface's grip picks the launch revs between the two tuning limits: with 4000 and 6000, a
  // grip of 0.5 gives 5000.
  perfectLaunchRpm = engine::Lerp(carStatsCommon->perfectLaunchMinRpm,
                                  carStatsCommon->perfectLaunchMaxRpm, surface.grip);

  RaceTimer* timer = RaceTimer::Latest();
  if (!timer) return;
  raceStart_ = timer->OnRaceStart.Subscribe([this] { HandleRaceStart(); });
  // The race and stoppage endings just set launchDone; OnLaunchDone is raised by Update when the
  // wheels catch up.
  raceEnd_ = timer->OnRaceEnd.Subscribe([this] { FinishLaunch(); });
  stoppageEnd_ = timer->OnStoppageTimeEnd.Subscribe([this] { FinishLaunch(); });
  countdownStep_ = timer->OnCountdownStep.Subscribe([this](int n) { ScheduleActivation(n); });
}

void LaunchControl::ScheduleActivation(int countdownStep) {
  const GameplaySettings& gs = gameplaySettings ? *gameplaySettings : GameplaySettings::Get();
  // x is the time to rev from idle to the perfect value plus the hold time. The step equal to x
  // rounded up starts a delay for the difference: 4000 rpm to gain at 2000 per second plus 0.5 s
  // gives x = 2.5, so step 3 activates after 0.5 s.
  const float x = (perfectLaunchRpm - carStatsCommon->idleRPM) / carStatsCommon->inGearRevIncreaseSpeed +
                  gs.launchRevHoldTime;
  if (countdownStep != static_cast<int>(std::ceil(x))) return;
  Invoke("Activate", static_cast<float>(countdownStep) - x, [this] { Activate(); });
  countdownStep_.Reset();
}

void LaunchControl::HandleRaceStart() {
  raceStartTime = engine::Time::timeSinceLevelLoad();
  // A throttle already held gives a negative reaction time: a press at 9.8 s and a start at 10 s
  // raise -0.2.
  if (throttleHeld) OnLaunch.Raise(throttlePressTime - raceStartTime);
  if (Forward()) StartLaunch();
}

void LaunchControl::StartLaunch() {
  const Gearbox* box = carMovement ? carMovement->gearbox.get() : nullptr;
  startRpm = box ? box->currentRpm : 0.0f;
  // Must be set before ComputeEndRpm, which picks its window by this flag.
  earlyStart = startRpm > perfectLaunchRpm;
  endRpm = ComputeEndRpm();
  launchStarted = true;
}

float LaunchControl::ComputeEndRpm() const {
  const GameplaySettings& gs = gameplaySettings ? *gameplaySettings : GameplaySettings::Get();
  const Gearbox* box = carMovement ? carMovement->gearbox.get() : nullptr;
  const float current = box ? box->currentRpm : 0.0f;
  const float window =
      earlyStart ? gs.GetRpmOvershoot(Acceleration()) : gs.GetRpmUndershoot(Acceleration());
  const float miss = std::abs(perfectLaunchRpm - current);
  // Revs right at the perfect value need no recovery, whatever the window (also a window of 0).
  const float t = miss == 0 ? 0.0f : miss / window;
  // With a miss of 500 rpm, a window of 1000 and launchMaxEndRmp at 6000, the launch lasts until
  // 3000; no miss gives 0.
  return engine::Lerp(0.0f, carStatsCommon->launchMaxEndRmp, t);
}

void LaunchControl::Update() {
  if (!active || launchDone) return;
  CarMovement* car = carMovement.get();
  Gearbox* box = car ? car->gearbox.get() : nullptr;
  if (!car || !box) return;
  const CarStatsCommon& c = *carStatsCommon;
  const float now = engine::Time::timeSinceLevelLoad();
  const RaceTimer* timer = RaceTimer::Latest();
  const bool inProgress = timer && timer->inProgress;
  const bool forward = Forward();

  if (throttleHeld && !forward) {
    throttleHeld = false;
  } else if (!throttleHeld && forward) {
    throttleHeld = true;
    throttlePressTime = now;
    // Before the start, HandleRaceStart reports a held throttle instead, once raceStartTime is
    // known.
    if (inProgress) OnLaunch.Raise(throttlePressTime - raceStartTime);
  }

  if (!firstGearRequested) {
    box->Shift(1, [this] { MarkFirstGearEngaged(); }, true);
    firstGearRequested = true;
  }
  if (firstGearEngaged) {
    box->lockShifting = true;
    box->overrideClutch = 0.0f;
  }

  if (!inProgress) {
    if (!forward) {
      box->overrideTargetRpm = perfectLaunchRpm;
    } else {
      // Holding the throttle now lets the revs climb past the perfect value, which StartLaunch
      // later reads as an early start.
      box->overrideTargetRpm = useDebugLaunchRpm ? std::max(debugLaunchRpm, perfectLaunchRpm) : c.maxRPM;
    }
    box->overrideRevIncreaseSpeed = c.freeRevIncreaseSpeed;
    box->overrideRevDecreaseSpeed = c.freeRevDecreaseSpeed;
    return;
  }

  if (!launchStarted) {
    if (forward) StartLaunch();
    if (!launchStarted) return;
  }
  // Replaces the open clutch written above in the same step, before the gearbox reads it.
  box->overrideClutch = 1.0f;
  box->overrideRevLimitMarin = c.maxRPM - startRpm;
  box->clutchReleaseDone = true;
  // Letting go cancels the launch; a new press runs StartLaunch again with the revs of that
  // moment.
  if (!forward) {
    launchStarted = false;
    return;
  }
  car->powerMultiplier = c.imperfectLaunchPowerMultiplier;
  if (earlyStart) {
    car->tractionFromLaunchControl = 0;
    car->gripMultiplier = c.launchWheelspinGripMultiplier;
    box->overrideTargetRpm = startRpm;
    car->longitudinalTiltMultiplier = c.launchTiltMultiplier;
  }
  // After a perfect start endRpm is 0, so the launch ends in its first step here unless WheelsRpm
  // is negative.
  if (box->WheelsRpm() >= endRpm) {
    launchDone = true;
    OnLaunchDone.Raise();
    engine::Log::Info("launchDone: {} {} {}", car->speed * 3.6f, timer ? timer->currentTime : 0.0f,
                      car->transform().position().z - car->spawnPosition.z);
  }
}

}  // namespace kolvex
