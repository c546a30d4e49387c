/*
 * Moves a 0 to 1 deployment fraction out or back each frame, at separate rates, and sets the
 * flap's local rotation to that share of the way to the deployed rotation worked out in Start.
 */
#include "vehicle/air_brake.h"

#include <cmath>

#include "engine/time.h"
#include "engine/transform.h"
#include "vehicle/car_movement.h"

namespace kolvex {

void AirBrake::Start() {
  if (carStatsCommon) {
    deployedRotation = engine::AngleAxis(carStatsCommon->airBrakeMaxRotation, engine::kRight);
  }
}

void AirBrake::Update() {
  const CarMovement* car = carMovement.get();
  if (!car || !carStatsCommon) return;
  const CarStatsCommon& c = *carStatsCommon;
  const bool retract = car->accelerating || std::abs(car->speed) <= c.airBrakeMinCarSpeed;
  const float direction = retract ? -1.0f : 1.0f;
  const float rate = retract ? c.airBrakeReturnRotationSpeed : c.airBrakeRotationSpeed;
  percentDeployed = engine::Clamp01(percentDeployed + direction * rate * engine::Time::deltaTime());
  // The deployed rotation is compared too, because it is public and can change while the fraction
  // stands still.
  if (!poseKnown_ || posePercent_ != percentDeployed || poseDeployed_ != deployedRotation) {
    pose_ = engine::Slerp(engine::Identity(), deployedRotation, percentDeployed);
    poseKnown_ = true;
    posePercent_ = percentDeployed;
    poseDeployed_ = deployedRotation;
  }
  transform().SetLocalRotation(pose_);
}

}  // namespace kolvex
