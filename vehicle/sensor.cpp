/*
 * Tells whether the player's car is in a box cast forward from this object. Sense compares the car
 * at the root of each hit with the latest race's car, so other cars do not count.
 */
#include "vehicle/sensor.h"

#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/physics/physics.h"
#include "race/race.h"
#include "vehicle/car_movement.h"

namespace kolvex {

void Sensor::Awake() { layers = engine::LayerMask::GetMask("CarVolume"); }

bool Sensor::Sense(CarMovement** car) {
  // Cleared first, so a false return leaves the caller with null.
  if (car) *car = nullptr;
  Race* race = Race::Latest();
  CarMovement* player = race ? race->car.get() : nullptr;
  if (!player) return false;
  const engine::Transform& t = transform();
  const int count = engine::Physics::BoxCastNonAlloc(
      t.position(), engine::Vector3(width, height, depth) * 0.5f, t.forward(), hits, t.rotation(),
      kCastDistance, layers);
  for (int i = 0; i < count; ++i) {
    engine::Transform* hitTransform = hits[static_cast<size_t>(i)].transform();
    if (!hitTransform) continue;
    CarMovement* found = hitTransform->root().gameObject().GetComponent<CarMovement>();
    if (found == player) {
      if (car) *car = found;
      return true;
    }
  }
  return false;
}

}  // namespace kolvex
