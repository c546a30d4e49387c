/*
 * Cycles between waiting and boosting, with triggerTime and boostedCar as the state. While
 * waiting, each physics step asks the sensor for a car; while boosting, each step multiplies that
 * car's factor. A race reset only rewinds triggerTime, and the next step lets go of the car.
 */
#include "vehicle/speed_pad.h"

#include "engine/math.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "race/race.h"
#include "vehicle/car_movement.h"
#include "vehicle/sensor.h"

namespace kolvex {

const engine::Color SpeedPad::kEditorColor = engine::Color::magenta;

void SpeedPad::Start() {
  if (Race* race = Race::Latest()) {
    resetSubscription_ = race->OnReset.Subscribe([this] {
      triggerTime = -std::numeric_limits<float>::infinity();
    });
  }
}

void SpeedPad::FixedUpdate() {
  const float now = engine::Time::timeSinceLevelLoad();
  if (now - triggerTime < duration) {
    if (CarMovement* car = boostedCar.get()) car->powerBoost *= powerBoost;
    return;
  }
  if (boostedCar) {
    // One step without boost before the pad can trigger again.
    boostedCar.reset();
    return;
  }
  Sensor* s = sensor.get();
  CarMovement* car = nullptr;
  if (!s || !s->Sense(&car) || !car) return;
  const engine::Transform* ground = car->groundTransform.get();
  const engine::Vector3 carForward = ground ? ground->forward() : car->transform().forward();
  // Crossing against the track's direction gives nothing.
  if (engine::Dot(carForward, transform().forward()) < 0) return;
  // The factor is first applied in the next step: triggered at 10 s with a duration of 2, the
  // boost covers steps before 12 s.
  triggerTime = now;
  boostedCar = car;
}

}  // namespace kolvex
