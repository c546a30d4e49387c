#pragma once
// A tyre skid loop for a set of surfaces (the car has one for the road, one for dirt): loud as
// the traction is lost, and at full traction loss while an early-started launch spins the wheels.

#include <vector>

#include "engine/animation_curve.h"
#include "engine/physics/physics_types.h"
#include "vehicle/presentation/car_sound_part.h"

namespace kolvex {

class CarMovement;
class Wheel;

class SkidAudio : public CarSoundPart {
 public:
  std::vector<engine::Ref<Wheel>> wheels;
  std::vector<engine::PhysicMaterialRef> surfaces;
  engine::AnimationCurve skidVolumeForSideslip = engine::AnimationCurve::Linear(0, 0, 1, 1);
  engine::Ref<CarMovement> car;  // the first wheel's car

  void Start() override;
  void Update() override;
};

}  // namespace kolvex
