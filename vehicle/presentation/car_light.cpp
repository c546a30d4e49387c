/*
 * Decides each frame whether a lamp is lit, then writes that decision to the lamp's emission and
 * the glow's opacity. Awake has to come first: it gives both renderers their own material, and
 * Update then changes the first slot in place. The blink's start is carried between frames.
 */
#include "vehicle/presentation/car_light.h"

#include <cmath>

#include "engine/time.h"
#include "race/race_timer.h"
#include "vehicle/car_movement.h"
#include "vehicle/launch_control.h"
#include "vehicle/presentation/car_visuals.h"

namespace kolvex {

namespace {
engine::Material* FirstMaterial(const engine::Renderer* r) {
  if (!r) return nullptr;
  const auto& slots = r->sharedMaterials();
  return slots.empty() ? nullptr : slots.front().get();
}
}  // namespace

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
      // Only the first blinking frame restarts the clock, so each spell of blinking begins lit.
      if (!wasBlinking) blinkStartTime = now;
      const float period = settings->lightBlinkPeriod;
      // With a period of 0.5, 0.7 s in gives phase 1 (dark) and 1.2 s gives phase 2 (lit). A
      // period of zero or less holds phase 0, a steady light.
      const double phase = period > 0 ? std::floor((now - blinkStartTime) / period) : 0.0;
      lit = std::fmod(phase, 2.0) == 0.0;
    }
  }
  // The first slot read in place: a copy of its handle costs two reference-count updates a frame.
  if (engine::Material* m = FirstMaterial(light.get())) {
    m->SetColor(EmissionColorProperty, lit ? colorOn : colorOff);
  }
  if (engine::Material* m = FirstMaterial(glow.get())) {
    const float carAlpha = carVisuals ? carVisuals->alpha() : 1.0f;
    const engine::Color c = m->GetColor(CarVisuals::BaseColor);
    m->SetColor(CarVisuals::BaseColor, c.WithAlpha((lit ? glowOn : glowOff) * carAlpha));
  }
  wasBlinking = blinking;
}

}  // namespace kolvex
