/*
 * Turns the angle at which a car crosses the line into a braking amount and applies it while the
 * car is fast. The timer's end events store one amount per car, FixedUpdate writes it to that
 * car's overrideBraking, and the next race start clears both. Without a timer at Start nothing is
 * subscribed, so neither amount gets set here.
 */
#include "race/finish_braking.h"

#include <cmath>

#include "engine/math.h"
#include "engine/transform.h"
#include "engine/tuning.h"
#include "race/finish.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "vehicle/car_movement.h"
#include "vehicle/sensor.h"

namespace kolvex {

FinishBrakingTuning FinishBrakingTuning::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json json = engine::LoadTuningJson(fileOrName);
  const engine::TuningReader reader(json, fileOrName.string());
  FinishBrakingTuning out;
  reader.Required("brakePercent", out.brakePercent);
  // Written as a negated range test so that NaN fails too.
  if (!(out.brakePercent >= 0 && out.brakePercent <= 1)) reader.Fail("brakePercent", "expected 0..1");
  return out;
}

void FinishBraking::Awake() {
  if (Finish* finish = GetComponent<Finish>()) finishSensor = finish->sensor;
}

void FinishBraking::Start() {
  // Second try, for a Finish whose sensor was not yet set at Awake.
  if (!finishSensor) {
    if (Finish* finish = GetComponent<Finish>()) finishSensor = finish->sensor;
  }
  RaceTimer* timer = RaceTimer::Latest();
  if (!timer) return;
  subscriptions_ += timer->OnRaceEnd.Subscribe([this] {
    const Race* race = Race::Latest();
    if (const CarMovement* car = race ? race->car.get() : nullptr) playerBraking = BrakingAmount(*car);
  });
  subscriptions_ += timer->OnOpponentRaceEnd.Subscribe([this] {
    const Race* race = Race::Latest();
    if (const CarMovement* car = race ? race->opponentCar.get() : nullptr) {
      opponentBraking = BrakingAmount(*car);
    }
  });
  subscriptions_ += timer->OnRaceStart.Subscribe([this] {
    playerBraking.reset();
    opponentBraking.reset();
  });
}

// The amount grows linearly with the angle, from brakePercent at 0 degrees to 1 at 90: with
// brakePercent 0.4, crossing at 45 degrees gives 0.7.
float FinishBraking::BrakingAmount(const CarMovement& car) const {
  const engine::Transform* ground = car.groundTransform.get();
  const engine::Transform& frame = ground ? *ground : car.transform();
  const Sensor* sensor = finishSensor.get();
  const engine::Vector3 lineForward = sensor ? sensor->transform().forward() : transform().forward();
  const engine::Vector3 f = frame.forward();
  // Flattening the line's forward into the plane across the car's up axis leaves out slope, so
  // only heading counts.
  const engine::Vector3 along = engine::ProjectOnPlane(lineForward, frame.up());
  // A line standing straight along the car's up axis has no heading to compare: brake fully.
  const float a = engine::SqrMagnitude(along) > 1e-12f ? engine::Angle(f, along) : 90.0f;
  return engine::Lerp(brakePercent, 1.0f, a / 90.0f);
}

void FinishBraking::FixedUpdate() {
  if (!playerBraking && !opponentBraking) return;
  const Race* race = Race::Latest();
  if (!race) return;
  const float finalSpeed = settings ? settings->finishBrakingFinalSpeed
                                    : GameplaySettings::Get().finishBrakingFinalSpeed;
  auto brake = [finalSpeed](CarMovement* car, const std::optional<float>& amount) {
    if (!car || !amount) return;
    // The absolute speed covers a car rolling backwards. The amount is written again each step
    // because the car clears it after reading.
    if (std::fabs(car->speed) > finalSpeed) car->overrideBraking = *amount;
  };
  brake(race->car.get(), playerBraking);
  brake(race->opponentCar.get(), opponentBraking);
}

}  // namespace kolvex
