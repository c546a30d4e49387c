/*
 * Turns speed, pedals and race state into engine revs, a clutch value and a gear, and limits the
 * drive force to what that gear passes on. Each Update moves the revs first, then raises the rev
 * event, then starts or finishes a shift, so a gear decision sees the targets of the same frame.
 * Shift only records the wanted gear; EndShift settles the real one when the shift time is over.
 * Overrides and the shift lock hold for one update and must be set again for the next.
 */
#include "vehicle/gearbox.h"

#include <algorithm>
#include <cmath>

#include "engine/math.h"
#include "engine/time.h"
#include "race/race_timer.h"
#include "vehicle/car_movement.h"

namespace kolvex {

namespace {

struct RaceState {
  bool started = false;
  bool inProgress = false;
};

// Without a timer both flags are false, which keeps automatic shifting and the clutch release off.
RaceState CurrentRace() {
  const RaceTimer* timer = RaceTimer::Latest();
  return timer ? RaceState{timer->raceStarted, timer->inProgress} : RaceState{};
}

}  // namespace

// Engine rpm per unit of speed at a gear ratio of 1. With a final drive of 3 and a radius of 0.3:
// 3 * 30 / (0.3 * pi), about 95.5.
float Gearbox::RpmPerSpeed(const CarStatsCommon& common) {
  return common.finalDriveRatio * 30.0f / (common.WheelRadius * engine::kPi);
}

// Negative for reverse, 0 for neutral. Gears past the table extend the last ratio: with five
// gears, a last ratio of 0.8 and a drop of 0.85, gear 7 gives 0.8 * 0.85^2 = 0.578.
float Gearbox::GearRatio(int gear, const CarStatsCommon& common) {
  if (gear < 0) return -common.reverseGearRatio;
  const int n = static_cast<int>(common.gearRatios.size());
  if (n == 0 || gear == 0) return 0;
  if (gear <= n) return common.gearRatios[static_cast<size_t>(gear - 1)];
  return common.gearRatios[static_cast<size_t>(n - 1)] *
         std::pow(common.nextGearRatioDrop, static_cast<float>(gear - n));
}

float Gearbox::GearRatio(int gear) const { return GearRatio(gear, *carStatsCommon); }

float Gearbox::RpmAt(int gear, float speed) const {
  return std::abs(speed) * rpmPerSpeed * std::abs(GearRatio(gear));
}

float Gearbox::RpmFor(int gear, float speed, const CarStatsCommon& common) {
  return std::abs(speed) * RpmPerSpeed(common) * std::abs(GearRatio(gear, common));
}

// Keeps the ratio's sign, so reverse gives a negative speed, while RpmFor drops it. Neutral has
// ratio 0 and must not be passed.
float Gearbox::SpeedFor(float rpm, int gear, const CarStatsCommon& common) {
  return rpm / RpmPerSpeed(common) / GearRatio(gear, common);
}

float Gearbox::MaxSpeedInGear() const {
  return carStatsCommon->maxRPM / rpmPerSpeed / GearRatio(currentGear);
}

float Gearbox::WheelsRpm() const {
  if (currentGear == 0) return 0;
  const CarMovement* car = carMovement.get();
  return RpmAt(currentGear, car ? car->speed : 0.0f);
}

// Wheel turns per second, taken from the engine and not the road: 6000 rpm, ratio 2 and final
// drive 4 give 6000 / 2 / 4 / 60 = 12.5. Negative in reverse.
float Gearbox::WheelRotationSpeed() const {
  if (currentGear == 0 || !CurrentRace().started || !carStatsCommon) return 0;
  return currentRpm / GearRatio(currentGear) / carStatsCommon->finalDriveRatio / 60.0f;
}

float Gearbox::GetDriveForce(float requestedForce, float speed) const {
  // A request that is not a number (no grip to push with, a division by zero upstream) moves
  // nothing rather than poisoning the body.
  if (!std::isfinite(requestedForce) || isShifting || currentGear == 0) return 0;
  // The limit carries the gear's sign. With -8 in reverse, a speed of -9 is past it and gets no
  // force. Neutral has returned above, so the ratio is not 0 here.
  const float limit = MaxSpeedInGear();
  if (currentGear > 0 && speed >= limit) return 0;
  if (currentGear < 0 && speed <= limit) return 0;
  return clutch * requestedForce * (currentGear > 0 ? 1.0f : -1.0f);
}

// Calling it during a shift restarts the clock with the new gear. Callbacks still waiting are
// dropped, so add further ones after this call. `force` makes EndShift take the gear without
// checking it against the speed.
void Gearbox::Shift(int gear, ShiftDoneCallback callback, bool force) {
  isShifting = true;
  nextGear = gear;
  forceNextGear = force;
  shiftStartTime = engine::Time::timeSinceLevelLoad();
  shiftDuration = carStatsCommon ? carStatsCommon->shiftTime : 0.0f;
  OnShiftStart.Raise(currentGear, nextGear);
  shiftDone_.clear();
  if (callback) shiftDone_.emplace_back(++nextCallbackId_, std::move(callback));
}

// Fills `set` with the gears whose revs at this speed lie between the downshift and upshift
// limits. It is never left empty, which EndShift needs for its min and max, and it never holds
// neutral.
void Gearbox::FindValidGears(float speed, std::vector<int>& set) const {
  set.clear();
  if (speed < 0) {
    set.push_back(-1);
    return;
  }
  const int n = static_cast<int>(carStatsCommon->gearRatios.size());
  for (int g = 1; g <= n; ++g) {
    const float rpm = RpmAt(g, speed);
    if (carStatsCommon->downshiftRPM <= rpm && rpm <= carStatsCommon->upshiftRPM) set.push_back(g);
  }
  if (set.empty()) set.push_back(1);
}

int Gearbox::AddShiftDoneCallback(ShiftDoneCallback callback) {
  const int id = ++nextCallbackId_;
  if (callback) shiftDone_.emplace_back(id, std::move(callback));
  return id;
}

void Gearbox::RemoveShiftDoneCallback(int id) {
  std::erase_if(shiftDone_, [id](const auto& entry) { return entry.first == id; });
}

// RpmAt and MaxSpeedInGear read this cached value, so it must be refreshed when the final drive or
// wheel radius changes.
void Gearbox::RefreshRpmPerSpeed() {
  if (carStatsCommon) rpmPerSpeed = RpmPerSpeed(*carStatsCommon);
}

void Gearbox::Start() {
  RefreshRpmPerSpeed();
  currentGear = 0;
  validGears.reserve(carStatsCommon ? carStatsCommon->gearRatios.size() + 1 : 8);
}

void Gearbox::Update() {
  if (!carStatsCommon) return;
  UpdateRpm(engine::Time::deltaTime());
  RaiseRevEvent();
  UpdateShifting();
}

bool Gearbox::GearThrottle() const {
  const CarMovement* car = carMovement.get();
  if (!car) return false;
  return currentGear < 0 ? car->input.backward : car->input.forward;
}

void Gearbox::UpdateRpm(float dt) {
  const CarStatsCommon& c = *carStatsCommon;
  const CarMovement* car = carMovement.get();
  const float speed = car ? car->speed : 0.0f;
  const bool grounded = car && car->grounded;
  const bool forward = car && car->input.forward;
  const bool backward = car && car->input.backward;
  const float margin = overrideRevLimitMarin.value_or(c.WheelspinRevLimitMargin);

  float target;
  float inc;
  float dec;
  if (isShifting) {
    // Between forward gears the revs fall freely; into or out of neutral and reverse they hold.
    target = currentGear >= 1 && nextGear >= 1 ? currentRpm - c.freeRevDecreaseSpeed * dt
                                               : currentRpm;
    if (currentRpm < c.idleRPM) target = c.idleRPM;
    inc = c.freeRevIncreaseSpeed;
    dec = c.freeRevDecreaseSpeed;
  } else if (grounded) {
    const bool throttle = GearThrottle();
    if (currentGear == 1 || currentGear == -1) {
      if (overrideClutch) {
        clutch = *overrideClutch;
      } else {
        UpdateClutch();
      }
      const float w = RpmAt(currentGear, speed);
      // The slack a slipping clutch leaves around the wheels' revs. With clutch 0.75 and 8000 max
      // rpm it is 2000, so at 3000 wheel rpm the throttle alone moves the revs between 1000 and
      // 5000. A closed clutch leaves no slack.
      const float band = (1 - clutch) * c.maxRPM;
      target = throttle ? currentRpm + c.freeRevIncreaseSpeed * dt
                        : currentRpm - c.freeRevDecreaseSpeed * dt;
      if (target < w - band || target > w + band) {
        target = engine::Lerp(target, w - band, dt * c.clutchStrength * clutch);
      }
      inc = c.inGearRevIncreaseSpeed;
      dec = c.inGearRevDecreaseSpeed;
    } else if (currentGear >= 2) {
      target = RpmAt(currentGear, speed);
      inc = c.inGearRevIncreaseSpeed;
      dec = c.inGearRevDecreaseSpeed;
    } else {
      target = forward ? currentRpm + c.freeRevIncreaseSpeed * dt
                       : currentRpm - c.freeRevDecreaseSpeed * dt;
      inc = c.freeRevIncreaseSpeed;
      dec = c.freeRevDecreaseSpeed;
    }
    float extra = 0;
    if (throttle && car && car->wheelspin > 0 && CurrentRace().inProgress) {
      // Wheelspin lifts the revs, but only up to `margin` below the maximum: at 8000 max, margin
      // 200, target 7000 and wheelspin 0.5, the smaller of 4000 and 800 is added, giving 7800.
      extra = std::min(car->wheelspin * c.maxRPM, c.maxRPM - target - margin);
      inc = engine::Lerp(c.wheelspinRevChangeSpeedMin, c.wheelspinRevChangeSpeedMax, car->wheelspin);
    }
    // Saved before the wheelspin is added, because UpdateShifting compares this value with the
    // shift limits and spinning wheels must not cause an upshift.
    baseTargetRpm = target;
    target += extra;
  } else {
    inc = c.freeRevIncreaseSpeed;
    dec = c.freeRevDecreaseSpeed;
    const bool still = std::abs(speed) <= 0.01f;
    if (forward) {
      if (currentGear <= 0) {
        target = c.idleRPM;
      } else {
        // At a standstill the target lies above the maximum and the clamp below brings it to
        // exactly maxRPM; when moving it stays `margin` short of it.
        target = still ? c.idleRPM + c.maxRPM : c.maxRPM - margin;
      }
    } else if (backward && currentRpm > 0 && currentGear == -1 && still) {
      target = c.maxRPM;
    } else {
      target = c.idleRPM;
    }
    baseTargetRpm = target;
  }

  if (overrideTargetRpm) target = *overrideTargetRpm;
  if (overrideRevIncreaseSpeed) inc = *overrideRevIncreaseSpeed;
  if (overrideRevDecreaseSpeed) dec = *overrideRevDecreaseSpeed;

  targetRpm = engine::Clamp(target, c.idleRPM, c.maxRPM);
  currentRpm = engine::MoveTowards(currentRpm, targetRpm, (targetRpm >= currentRpm ? inc : dec) * dt);

  overrideTargetRpm.reset();
  overrideRevIncreaseSpeed.reset();
  overrideRevDecreaseSpeed.reset();
  overrideClutch.reset();
  overrideRevLimitMarin.reset();
}

void Gearbox::RaiseRevEvent() {
  // Measured after the revs have moved, so it is what is left to cover: positive while climbing,
  // negative while falling.
  const float gap = targetRpm - currentRpm;
  if (!engine::Approximately(gap, 0.0f) && currentRpm > carStatsCommon->idleRPM) {
    OnInGearRev.Raise(gap);
  }
}

void Gearbox::UpdateClutch() {
  if (!CurrentRace().inProgress) return;
  const CarStatsCommon& c = *carStatsCommon;
  const bool throttle = GearThrottle();
  const float now = engine::Time::timeSinceLevelLoad();
  if (clutchReleaseDone) {
    // Stalled back to standstill revs: the next set-off releases the clutch again.
    if (currentRpm <= c.idleRPM && !throttle) {
      clutch = 0;
      clutchReleaseDone = false;
    }
  } else if (clutchReleaseInProgress) {
    // Progress along the release curve: started at 10.0 s with a release time of 0.5 s, 10.2 s
    // gives 0.4. A release time of 0 finishes at once.
    const float t =
        c.clutchReleaseTime > 0 ? engine::Clamp01((now - clutchReleaseStartTime) / c.clutchReleaseTime)
                                : 1.0f;
    clutch = c.clutchRelease.Evaluate(t);
    if (t >= 1) {
      clutchReleaseInProgress = false;
      clutchReleaseDone = true;
    }
  } else if (throttle && currentRpm > c.setOffRPM) {
    clutchReleaseInProgress = true;
    clutchReleaseStartTime = now;
  }
}

void Gearbox::EndShift() {
  const int old = currentGear;
  // Only a set-off from neutral into first or reverse opens the clutch, and UpdateClutch then has
  // to release it; other shifts end with it closed.
  if (old != 0) {
    clutchReleaseInProgress = false;
    clutchReleaseDone = true;
    clutch = 1;
  } else if (nextGear == 1 || nextGear == -1) {
    clutchReleaseInProgress = false;
    clutchReleaseDone = false;
    clutch = 0;
  } else {
    clutchReleaseInProgress = false;
    clutchReleaseDone = true;
    clutch = 1;
  }
  const CarMovement* car = carMovement.get();
  FindValidGears(car ? car->speed : 0.0f, validGears);
  int gear;
  // The speed may have changed during the shift. Going from 5 to 4 when only 2 and 3 fit ends in
  // 2, the lowest; going from 2 to 3 when 4 and 5 fit ends in 5, the highest. Neutral is never a
  // valid gear, so only a forced shift ends there.
  if (forceNextGear || std::find(validGears.begin(), validGears.end(), nextGear) != validGears.end()) {
    gear = nextGear;
  } else if (old < nextGear) {
    gear = *std::max_element(validGears.begin(), validGears.end());
  } else {
    gear = *std::min_element(validGears.begin(), validGears.end());
  }
  isShifting = false;
  currentGear = gear;
  OnShiftEnd.Raise(old, gear);
  // Moved out first, so a callback can start another shift or add callbacks without changing the
  // list being walked.
  auto callbacks = std::move(shiftDone_);
  shiftDone_.clear();
  for (auto& entry : callbacks) entry.second();
}

void Gearbox::UpdateShifting() {
  if (isShifting) {
    if (engine::Time::timeSinceLevelLoad() - shiftStartTime >= shiftDuration) EndShift();
  } else {
    const RaceState race = CurrentRace();
    const CarMovement* car = carMovement.get();
    const bool grounded = car && car->grounded;
    const bool forward = car && car->input.forward;
    const bool backward = car && car->input.backward;
    const float speed = car ? car->speed : 0.0f;
    const CarStatsCommon& c = *carStatsCommon;
    bool decide = !lockShifting && race.started;
    if (decide) {
      // On the ground the revs must have reached their target first, otherwise revs still catching
      // up after a shift could trigger the next one. In the air only reverse, neutral and first
      // may change.
      decide = grounded ? engine::Approximately(currentRpm, targetRpm)
                        : (currentGear >= -1 && currentGear <= 1);
    }
    if (decide) {
      float down = 0, up = 0;
      bool mayDown = false, mayUp = false;
      if (currentGear == -1) {
        // The infinite limits leave the choice to the flags: reverse has no lower gear, and it is
        // left only with the throttle held and the target at idle.
        down = engine::kInfinity;
        up = -engine::kInfinity;
        mayUp = targetRpm == c.idleRPM && forward;
      } else if (currentGear == 0) {
        // On the ground at idle, the throttle puts the base target just above this limit and
        // selects first; the brake alone leaves it just below and selects reverse.
        down = up = c.idleRPM;
        mayDown = race.inProgress && backward;
        mayUp = race.inProgress && !backward;
      } else if (currentGear == 1) {
        down = c.idleRPM;
        up = c.upshiftRPM;
        mayDown = race.inProgress && backward;
        mayUp = race.inProgress && clutch == 1.0f;
      } else {
        down = c.downshiftRPM;
        up = c.upshiftRPM;
        mayDown = mayUp = true;
      }
      const float b = baseTargetRpm;
      // A car at rest keeps a trace of velocity from its springs (bodies never sleep), which
      // must not count as rolling away.
      const bool rollingBack = speed < -CarMovement::SpeedEpsilon;
      const bool rollingOn = speed > CarMovement::SpeedEpsilon;
      // Rolling against the gear outranks the rev limits. In first at speed -1 this asks for
      // neutral, but EndShift finds only reverse valid and goes straight there.
      if (rollingBack && currentGear >= 0 && !forward) {
        Shift(currentGear - 1);
      } else if (rollingOn && currentGear <= 0 && !backward) {
        Shift(currentGear + 1);
      } else if (mayUp && b >= up) {
        Shift(currentGear + 1);
      } else if (mayDown && b <= down) {
        Shift(currentGear - 1);
      }
    }
    OnShiftStart.Raise(currentGear, nextGear);
  }
  lockShifting = false;
}

}  // namespace kolvex
