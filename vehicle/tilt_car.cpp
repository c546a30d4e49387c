/*
 * Watches the twin's height until it has stayed within a tolerance for a set time, then keeps that
 * height as the zero point for the suspension height. Start takes both limits from the real car,
 * and Update stops measuring once stabilized is set. The rotation does not wait for this.
 */
#include "vehicle/tilt_car.h"

#include <cmath>

#include "engine/log.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "vehicle/car_movement.h"

namespace kolvex {

void TiltCar::Awake() { movement = GetComponent<CarMovement>(); }

void TiltCar::Start() {
  const CarMovement* real = realCar.get();
  if (real && real->carStatsCommon) {
    heightTolerance = real->carStatsCommon->tiltCarHeightTolerance;
    stabilizationTimeSpan = real->carStatsCommon->tiltCarStabilizationTimeSpan;
  }
}

float TiltCar::Height() const { return transform().position().y - groundHeight; }

void TiltCar::Update() {
  if (stabilized) return;
  const float h = Height();
  const float now = engine::Time::timeSinceLevelLoad();
  // Compares with the last noted height, not the previous frame's, so slow drift also restarts the
  // wait: with a tolerance of 0.01, 0.500 noted, then 0.504 and 0.508 pass but 0.512 restarts it.
  // The initial infinity makes the first frame note its height.
  if (std::fabs(h - lastHeight) > heightTolerance) {
    lastHeight = h;
    lastHeightChangeTime = now;
    return;
  }
  if (now - lastHeightChangeTime >= stabilizationTimeSpan) {
    stabilized = true;
    stabilizedHeight = h;
    engine::Log::Info("Stabilized at {} in {}s", h, now);
  }
}

float TiltCar::GetSuspensionHeight() const { return stabilized ? Height() - stabilizedHeight : 0.0f; }

engine::Quaternion TiltCar::GetSuspensionRotation() const {
  const CarMovement* self = movement.get();
  const engine::Transform* ground = self ? self->groundTransform.get() : nullptr;
  if (!ground) return engine::Identity();
  const engine::Vector3 localUp = transform().InverseTransformDirection(ground->up());
  return engine::FromToRotation(localUp, engine::kUp);
}

}  // namespace kolvex
