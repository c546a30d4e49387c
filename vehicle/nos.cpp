/*
 * Overwrites the car's power factor while space is held; without a race or car the key does
 * nothing.
 */
#include "vehicle/nos.h"

#include "engine/input.h"
#include "race/race.h"
#include "vehicle/car_movement.h"

namespace kolvex {

void NOS::FixedUpdate() {
  if (!engine::Input::GetKey(engine::KeyCode::Space)) return;
  const Race* race = Race::Latest();
  if (CarMovement* car = race ? race->car.get() : nullptr) car->powerBoost = powerBoost;
}

}  // namespace kolvex
