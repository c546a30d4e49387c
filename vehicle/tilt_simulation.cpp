/*
 * Lends the four lifters to one twin at a time and drives their shared strength. Register pairs
 * each lifter with the real car's wheel and the twin's wheel at that corner, Update turns the real
 * car's distance from its start into a strength, and Unregister frees the lifters. introDone stops
 * the updates once full strength is reached, until a race reset clears it.
 */
#include "vehicle/tilt_simulation.h"

#include <stdexcept>

#include "engine/math.h"
#include "engine/transform.h"
#include "race/race.h"
#include "race/track_markers.h"
#include "vehicle/car_movement.h"
#include "vehicle/lifter.h"
#include "vehicle/tilt_car.h"
#include "vehicle/wheel.h"

namespace kolvex {

void TiltSimulation::Start() {
  if (Race* race = Race::Latest()) {
    resetSubscription_ = race->OnReset.Subscribe([this] { introDone = false; });
  }
}

float TiltSimulation::Register(TiltCar& twin, IStartPosition* start) {
  Lifter* fl = lifterFL.get();
  // The front-left lifter alone stands for the whole rig being occupied. The throw comes before
  // any member changes, which is why the first twin stays intact.
  if (fl && fl->On()) {
    throw std::logic_error("Try to register render car while previous still registered");
  }
  registeredCar = twin;
  startPoint = start;
  registered = true;
  CarMovement* real = twin.realCar.get();
  CarMovement* rig = twin.movement.get();
  if (real && rig) {
    const std::pair<Lifter*, std::pair<Wheel*, Wheel*>> corners[4] = {
        {lifterFL.get(), {real->wheelFL.get(), rig->wheelFL.get()}},
        {lifterFR.get(), {real->wheelFR.get(), rig->wheelFR.get()}},
        {lifterRL.get(), {real->wheelRL.get(), rig->wheelRL.get()}},
        {lifterRR.get(), {real->wheelRR.get(), rig->wheelRR.get()}},
    };
    for (const auto& [lifter, wheels] : corners) {
      // A corner lacking its lifter or either wheel is skipped; the others still turn on.
      if (lifter && wheels.first && wheels.second) lifter->TurnOn(*wheels.first, *wheels.second);
    }
  }
  return fl ? fl->GroundPositionY() : 0.0f;
}

void TiltSimulation::Unregister(TiltCar& twin) {
  Lifter* fl = lifterFL.get();
  const CarMovement* real = twin.realCar.get();
  // The twin is recognised by its real car's front-left wheel. The check on RealWheel() keeps two
  // null wheels from counting as a match.
  const bool carriesIt = fl && real && fl->RealWheel() && fl->RealWheel() == real->wheelFL.get();
  // A twin whose real car is already gone is still taken off, or the rig stays occupied.
  if (!carriesIt && !(registered && registeredCar.get() == &twin)) return;
  for (Lifter* lifter : {lifterFL.get(), lifterFR.get(), lifterRL.get(), lifterRR.get()}) {
    if (lifter) lifter->TurnOff();
  }
  registeredCar.reset();
  startPoint.reset();
  registered = false;
}

float TiltSimulation::IntroStrength(float d) const {
  const float start = settings ? settings->offroadIntroStartDistance : 0.0f;
  const float end = settings ? settings->offroadIntroEndDistance : 0.0f;
  if (d <= start) return 0;
  if (d >= end) return 1;
  // Reaching this line means start < d < end, so the divisor is above 0. With start 10 and end 30,
  // a distance of 15 gives 0.25. Without settings both limits are 0, and any distance above 0
  // gives full strength.
  return (d - start) / (end - start);
}

void TiltSimulation::SetStrength(float strength) {
  for (Lifter* lifter : {lifterFL.get(), lifterFR.get(), lifterRL.get(), lifterRR.get()}) {
    if (lifter) lifter->strength = strength;
  }
}

void TiltSimulation::Update() {
  if (introDone || !registered) return;
  const TiltCar* twin = registeredCar.get();
  const CarMovement* real = twin ? twin->realCar.get() : nullptr;
  const IStartPosition* start = startPoint.get();
  if (!real || !start) return;
  const float strength = IntroStrength(engine::Distance(real->transform().position(), start->Position()));
  // The flag is set before the strength is applied, so this last pass still leaves the lifters at
  // 1.
  if (strength >= 1) introDone = true;
  SetStrength(strength);
}

}  // namespace kolvex
