#pragma once
// Skid marks of one car in the race scene: while a wheel slides or spins on asphalt it extends a
// strip on the skid-marks renderer; the strip ends when the wheel leaves the ground, grips again
// or changes surface, and after a car reset every wheel starts afresh. The race controller gives
// it the player's or the opponent's car.

#include <array>
#include <memory>

#include "engine/animation_curve.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/physics/physics_types.h"
#include "engine/render/tire_marks.h"
#include "vehicle/car_stats.h"

namespace kolvex {

class CarMovement;
class CarVisuals;
class Wheel;

class CarVisualEffects : public engine::Component {
 public:
  engine::PhysicMaterialRef asphalt;  // the only surface that takes skid marks
  std::shared_ptr<const CarStatsCommon> carStatsCommon;
  engine::Ref<engine::TireMarks> skidMarksRenderer;
  engine::Ref<engine::TireMarks> offroadTrailsRenderer;
  engine::AnimationCurve skidMarkAlphaForSideslip = engine::AnimationCurve::Linear(0, 0, 1, 1);

  // Run-time.
  engine::Ref<CarVisuals> carVisuals;
  std::array<engine::Ref<Wheel>, 4> wheels;
  std::array<int, 4> lastMarkIndex{-1, -1, -1, -1};
  std::array<engine::PhysicMaterialRef, 4> lastSurface;
  bool resetPending = false;

  CarMovement* Car() const { return car_.get(); }
  // A new car to mark for (none: idle).
  void SetCar(CarMovement* car);
  // Removes every mark of both renderers.
  void Clear();

  void Update() override;
  void OnDestroy() override;

 private:
  engine::Ref<CarMovement> car_;
  engine::Subscription resetSubscription_;
};

}  // namespace kolvex
