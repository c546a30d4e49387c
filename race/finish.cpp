/*
 * Hands itself to the latest race timer; Scan answers false without a sensor.
 */
#include "race/finish.h"

#include "race/race_timer.h"
#include "vehicle/sensor.h"

namespace kolvex {

void Finish::Start() {
  if (RaceTimer* timer = RaceTimer::Latest()) timer->finish = *this;
}

bool Finish::Scan() {
  Sensor* s = sensor.get();
  return s && s->Sense();
}

}  // namespace kolvex
