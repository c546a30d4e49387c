#include "vehicle/presentation/car_light.h"

#include <cmath>

#include "engine/time.h"
#include "race/race_timer.h"
#include "vehicle/car_movement.h"
#include "vehicle/launch_control.h"
#include "vehicle/presentation/car_visuals.h"

namespace kolvex {

const int CarLight::EmissionColorProperty = engine::Shader::PropertyToID("_EmissionColor");

void CarLight::Awake() {
  // Own copies: lighting this car's lamp must not light every car sharing the material.
  if (engine::Renderer* r = light.get()) r->material();
  if (engine::Renderer* r = glow.get()) r->material();
}

void CarLight::Update() {
  const CarMovement* car = carMovement.get();
  const RaceTimer* timer = RaceTimer::Latest();
  const bool raceEnded = timer && timer->RaceEnded();
  bool blinking = false;
  lit = false;
  if (car && (car->braking || raceEnded)) {
    lit = true;
  } else if (car && !car->accelerating && settings && car->speed > settings->lightMinBlinkSpeed) {
    const LaunchControl* launch = car->launchControl.get();
    if (launch && launch->launchDone) {
      blinking = true;
      const float now = engine::Time::timeSinceLevelLoad();
      if (!wasBlinking) blinkStartTime = now;
      const float period = settings->lightBlinkPeriod;
      const double phase = period > 0 ? std::floor((now - blinkStartTime) / period) : 0.0;
      lit = std::fmod(phase, 2.0) == 0.0;
    }
  }
  if (engine::Renderer* r = light.get()) {
    if (const auto& m = r->sharedMaterial()) m->SetColor(EmissionColorProperty, lit ? colorOn : colorOff);
  }
  if (engine::Renderer* r = glow.get()) {
    if (const auto& m = r->sharedMaterial()) {
      const float carAlpha = carVisuals ? carVisuals->alpha() : 1.0f;
      const engine::Color c = m->GetColor(CarVisuals::BaseColor);
      m->SetColor(CarVisuals::BaseColor, c.WithAlpha((lit ? glowOn : glowOff) * carAlpha));
    }
  }
  wasBlinking = blinking;
}

}  // namespace kolvex
