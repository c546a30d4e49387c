#pragma once
// The test driver: throttle held, steering toward the next checkpoint the race timer waits for
// (the finish line once every checkpoint of the lap is done).

#include "race/race_timer.h"
#include "vehicle/car_movement.h"
#include "vehicle/driving_input.h"

namespace kolvex::testing_vehicle {

class SteeringHelper {
 public:
  // Degrees off the target at which the steering is at full lock.
  explicit SteeringHelper(float fullLockAngle = 20.0f) : fullLock_(fullLockAngle) {}

  DrivingInputSnapshot Steer(const CarMovement& car, const RaceTimer& timer) const;

 private:
  float fullLock_;
};

}  // namespace kolvex::testing_vehicle
