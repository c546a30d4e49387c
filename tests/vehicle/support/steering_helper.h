#pragma once
// The test driver: throttle held, steering toward the next checkpoint the race timer waits for
// (the finish line once every checkpoint of the lap is done). Given the road's centre line it
// heads for the checkpoint along the road, at a point a little ahead on the line, instead of
// straight through the walls.

#include <vector>

#include "engine/math.h"
#include "race/race_timer.h"
#include "race/track_scene.h"
#include "vehicle/car_movement.h"
#include "vehicle/driving_input.h"

namespace kolvex::testing_vehicle {

class SteeringHelper {
 public:
  // Degrees off the target at which the steering is at full lock.
  explicit SteeringHelper(float fullLockAngle = 20.0f) : fullLock_(fullLockAngle) {}
  // Follows a road given by centre-line points in driving order.
  SteeringHelper(std::vector<engine::Vector3> route, float fullLockAngle)
      : fullLock_(fullLockAngle), route_(std::move(route)) {}

  DrivingInputSnapshot Steer(const CarMovement& car, const RaceTimer& timer);

  // The centre line of a track's road: the middle of every cross-section row of its ribbon
  // pieces, in file order.
  static std::vector<engine::Vector3> RoadCentreLine(const TrackData& track);

 private:
  engine::Vector3 Target(const engine::Vector3& position, const engine::Vector3& checkpoint, float speed);

  float fullLock_;
  std::vector<engine::Vector3> route_;
  size_t nearest_ = 0;
};

}  // namespace kolvex::testing_vehicle
