#pragma once
// The engine speed, the clutch and the automatic gearbox of one car. It decides whether the drive
// force the car asks for reaches the wheels. A controller (the launch control) steers it through
// one-frame overrides: written in the controller's per-frame step, used by the gearbox's next
// per-frame step, then cleared, so an override holds only while it is written every frame.

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/execution_order.h"
#include "engine/component.h"
#include "engine/event.h"
#include "vehicle/car_stats.h"

namespace kolvex {

class CarMovement;

class Gearbox : public engine::Component {
 public:
  using ShiftDoneCallback = std::function<void()>;

  bool isShifting = false;
  float currentRpm = 0;
  std::optional<float> overrideTargetRpm;
  std::optional<float> overrideRevIncreaseSpeed;
  std::optional<float> overrideRevDecreaseSpeed;
  std::optional<float> overrideClutch;
  std::optional<float> overrideRevLimitMarin;
  bool lockShifting = false;
  int currentGear = 0;  // -1 reverse, 0 neutral, 1 and up forward
  float clutch = 0;     // 0 open .. 1 engaged
  float rpmPerSpeed = 0;
  float shiftStartTime = 0;
  float shiftDuration = 0;
  int nextGear = 0;
  float targetRpm = 0;
  float baseTargetRpm = 0;
  float clutchReleaseStartTime = 0;
  bool clutchReleaseInProgress = false;
  bool clutchReleaseDone = false;
  bool forceNextGear = false;
  engine::Ref<CarMovement> carMovement;
  std::shared_ptr<const CarStatsCommon> carStatsCommon;

  engine::Event<int, int> OnShiftStart;  // current gear, next gear
  engine::Event<int, int> OnShiftEnd;    // old gear, new gear
  engine::Event<float> OnInGearRev;      // target rpm - current rpm
  std::vector<int> validGears;           // scratch

  static float RpmPerSpeed(const CarStatsCommon& common);
  static float GearRatio(int gear, const CarStatsCommon& common);
  float GearRatio(int gear) const;
  float RpmAt(int gear, float speed) const;
  static float RpmFor(int gear, float speed, const CarStatsCommon& common);
  static float SpeedFor(float rpm, int gear, const CarStatsCommon& common);
  float MaxSpeedInGear() const;
  float WheelsRpm() const;
  // Wheel turns per second (negative in reverse); 0 in neutral or before the race started.
  float WheelRotationSpeed() const;
  // The signed drive force along the car's forward for a full-power request at this speed.
  float GetDriveForce(float requestedForce, float speed) const;

  // Starts a shift; the callback (replacing any earlier one) runs once when it ends.
  void Shift(int gear, ShiftDoneCallback callback = nullptr, bool force = false);
  void FindValidGears(float speed, std::vector<int>& set) const;
  // Returns an id for RemoveShiftDoneCallback.
  int AddShiftDoneCallback(ShiftDoneCallback callback);
  void RemoveShiftDoneCallback(int id);
  void RefreshRpmPerSpeed();

  int executionOrder() const override { return execution_order::kGearbox; }
  void Start() override;
  void Update() override;

  void UpdateRpm(float dt);
  void UpdateShifting();
  void UpdateClutch();

 private:
  void RaiseRevEvent();
  void EndShift();
  // The throttle of the current gear: brake/reverse in reverse, forward otherwise.
  bool GearThrottle() const;

  std::vector<std::pair<int, ShiftDoneCallback>> shiftDone_;
  int nextCallbackId_ = 0;
};

}  // namespace kolvex
