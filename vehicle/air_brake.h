#pragma once
// The rear flap that swings up while the car runs fast without throttle. How far it is out adds
// drag in the car's physics.

#include <memory>

#include "engine/component.h"
#include "engine/math.h"
#include "vehicle/car_stats.h"

namespace kolvex {

class CarMovement;

class AirBrake : public engine::Component {
 public:
  std::shared_ptr<const CarStatsCommon> carStatsCommon;
  engine::Ref<CarMovement> carMovement;
  float percentDeployed = 0;
  engine::Quaternion deployedRotation = engine::Identity();

  float PercentDeployed() const { return percentDeployed; }

  void Start() override;
  void Update() override;
};

}  // namespace kolvex
