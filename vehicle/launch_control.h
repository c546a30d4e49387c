#pragma once
// The start from standstill. During the countdown it puts the car in first gear, holds the clutch
// open and the engine at the revs of a perfect launch for the surface under the car; it measures
// the reaction time (throttle press against the green light) and, after the green light, shapes
// the launch: the further the revs at the press were from the perfect value, the longer the car
// runs with reduced power, and revs above it (throttle held early) also spin the wheels.

#include <memory>

#include "core/execution_order.h"
#include "core/gameplay_settings.h"
#include "engine/component.h"
#include "engine/event.h"
#include "vehicle/car_stats.h"
#include "vehicle/surfaces.h"

namespace kolvex {

class CarMovement;

class LaunchControl : public engine::Component {
 public:
  std::shared_ptr<const Surfaces> surfaces;
  engine::Ref<CarMovement> carMovement;
  std::shared_ptr<const GameplaySettings> gameplaySettings;
  std::shared_ptr<const CarStatsCommon> carStatsCommon;
  bool useDebugLaunchRpm = false;
  float debugLaunchRpm = 0;
  float perfectLaunchRpm = 0;
  bool active = false;
  bool launchDone = false;
  bool launchStarted = false;
  bool earlyStart = false;
  float startRpm = 0;
  float endRpm = 0;
  float raceStartTime = 0;
  bool throttleHeld = false;
  float throttlePressTime = 0;
  bool firstGearRequested = false;
  bool firstGearEngaged = false;

  engine::Event<float> OnLaunch;  // reaction time (s): press time - green light
  engine::Event<> OnLaunchDone;

  void ScheduleActivation(int countdownStep);
  void Activate() { active = true; }
  void HandleRaceStart();
  void StartLaunch();
  float ComputeEndRpm() const;
  void FinishLaunch() { launchDone = true; }
  void MarkFirstGearEngaged() { firstGearEngaged = true; }

  // After the car's per-frame work (which resets the modifiers written here) and before the
  // gearbox's (which consumes the overrides written here).
  int executionOrder() const override { return execution_order::kLaunchControl; }
  void Start() override;
  void Update() override;

 private:
  bool Forward() const;
  float Acceleration() const;

  engine::Subscription raceStart_, raceEnd_, stoppageEnd_, countdownStep_;
};

}  // namespace kolvex
