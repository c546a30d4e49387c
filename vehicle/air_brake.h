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

 private:
  // The flap's pose for the deployment last worked out: it stays out (or in) for most frames.
  bool poseKnown_ = false;
  float posePercent_ = 0;
  engine::Quaternion poseDeployed_ = engine::Identity();
  engine::Quaternion pose_ = engine::Identity();
};

}  // namespace kolvex
