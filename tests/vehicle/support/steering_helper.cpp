#include "tests/vehicle/support/steering_helper.h"

#include "engine/math.h"
#include "engine/transform.h"
#include "race/checkpoint.h"
#include "race/finish.h"
#include "vehicle/sensor.h"

namespace kolvex::testing_vehicle {

DrivingInputSnapshot SteeringHelper::Steer(const CarMovement& car, const RaceTimer& timer) const {
  const engine::Transform* target = nullptr;
  if (const Checkpoint* next = timer.firstUncompletedCheckpoint.get(); next && !next->completed) {
    target = &next->transform();
  } else if (const Finish* finish = timer.finish.get()) {
    target = &finish->transform();
  }
  DrivingInputSnapshot input{true, false, 0};
  if (!target) return input;
  const engine::Transform& t = car.transform();
  engine::Vector3 to = target->position() - t.position();
  to.y = 0;
  engine::Vector3 forward = t.forward();
  forward.y = 0;
  input.steer = engine::Clamp(engine::SignedAngle(forward, to, engine::kUp) / fullLock_, -1.0f, 1.0f);
  return input;
}

}  // namespace kolvex::testing_vehicle
