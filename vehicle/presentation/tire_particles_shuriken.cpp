/*
 * Matches the surface under the wheel to one emitter each frame, sets its opacity and rate, and
 * sets the other surfaces' rates to zero. Slip acts directly on loose ground; on solid ground it
 * works through the tyre temperature, which carries over between frames.
 */
#include "vehicle/presentation/tire_particles_shuriken.h"

#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/time.h"
#include "vehicle/car_movement.h"
#include "vehicle/wheel.h"

namespace kolvex {

namespace {
float Slip(const CarMovement* car) {
  if (!car) return 0;
  float s = 1 - car->tractionFromSideslip;
  // Wheels spinning with full sideways traction count as full slip; otherwise a straight launch
  // would give 0 and never heat the tyre.
  if (s < engine::kEpsilon && car->wheelspin > 0) s = 1;
  return s;
}
}  // namespace

void TireParticlesShuriken::Awake() {
  particlesLevel = StoredSettings::GetInt(keys::kParticles, defaults::kParticles);
  if (particlesLevel == 0) {
    gameObject().SetActive(false);
    return;
  }
  wheel = GetComponentInParent<Wheel>();
  if (const Wheel* w = wheel.get()) carStatsCommon = w->carStatsCommon;
}

void TireParticlesShuriken::SetEmission(engine::ParticleSystem& system, float value) const {
  // The quarter makes level 4 the full rate; level 2 halves it.
  system.emission.rateOverDistanceMultiplier = static_cast<float>(particlesLevel) * value * 0.25f;
}

void TireParticlesShuriken::SetSmokeAlpha(engine::ParticleSystem& system, float alpha) {
  system.main.startColor = engine::Color::white.WithAlpha(alpha);
}

void TireParticlesShuriken::UpdateTireTemperature(bool solid, float slip) {
  const bool heating = slip > 0 && solid;
  // The curve caps the target: with the default line, slip 0.4 heats toward 0.4, not 1.
  const float target = engine::Clamp(heating ? 1.0f : 0.0f, 0.0f, tireTempPerSlip.Evaluate(slip));
  const float speed = carStatsCommon ? (heating ? carStatsCommon->tireWarmUpSpeed : carStatsCommon->tireCooldownSpeed)
                                     : 0.0f;
  tireTemperaturePercent =
      engine::MoveTowards(tireTemperaturePercent, target, speed * engine::Time::deltaTime());
}

void TireParticlesShuriken::Update() {
  const Wheel* w = wheel.get();
  if (!w || !w->grounded || !w->surface) {
    for (TireEmitterParams& e : surfaces) {
      if (engine::ParticleSystem* ps = e.particleSystem.get()) SetEmission(*ps, 0);
    }
    // A wheel in the air still cools.
    UpdateTireTemperature(false, 0);
    return;
  }
  TireEmitterParams* match = nullptr;
  for (TireEmitterParams& e : surfaces) {
    if (e.surface == w->surface) {
      match = &e;
    } else if (engine::ParticleSystem* ps = e.particleSystem.get()) {
      SetEmission(*ps, 0);
    }
  }
  if (!match) return;
  const CarMovement* car = w->carMovement.get();
  const float s = Slip(car);
  UpdateTireTemperature(match->solid, s);
  float alpha = 0;
  float factor = 0;
  if (!match->solid) {
    // The stronger cause wins: speed 2 of 5 gives 0.4, slip 0.15 of 0.3 gives 0.5, so alpha is
    // 0.5.
    alpha = std::max(minSpeed > 0 ? engine::Clamp01(std::fabs(w->speed) / minSpeed) : 1.0f,
                     minSlip > 0 ? engine::Clamp01(s / minSlip) : 1.0f);
    // Rises from speedRatio at no slip to 1 at full slip: 0.5 with slip 0.4 gives 0.7.
    factor = match->speedRatio + s * (1 - match->speedRatio);
  } else if (car && car->wheelspin > 0) {
    alpha = tireTemperaturePercent;
    factor = 1;
  }
  if (engine::ParticleSystem* ps = match->particleSystem.get()) {
    SetSmokeAlpha(*ps, alpha);
    SetEmission(*ps, factor * match->rate);
  }
}

}  // namespace kolvex
