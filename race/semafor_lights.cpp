/*
 * Drives the gantry's lights material from two race events: a reset restores the full value and a
 * countdown step lowers it. Awake turns the property names into ids, and Start subscribes to the
 * events. The value is counted in lightsValue and copied to the material when there is one.
 */
#include "race/semafor_lights.h"

#include "engine/log.h"
#include "engine/render/material.h"
#include "race/race.h"
#include "race/race_timer.h"

namespace kolvex {

void SemaforLights::Awake() {
  lightsValueId_ = engine::Shader::PropertyToID(kLightsValueProperty);
  countingId_ = engine::Shader::PropertyToID(kCountingProperty);
  goId_ = engine::Shader::PropertyToID(kGoProperty);
}

void SemaforLights::Start() {
  // Only a track scene with a race counts down; elsewhere (a showroom) the gantry stays dark.
  Race* race = Race::Latest();
  if (!race) return;
  resetSubscription_ = race->OnReset.Subscribe([this] { HandleReset(); });
  if (RaceTimer* timer = RaceTimer::Latest()) {
    stepSubscription_ = timer->OnCountdownStep.Subscribe([this](int n) { HandleCountdownStep(n); });
  }
}

engine::Material* SemaforLights::LightsMaterial() {
  engine::MeshRenderer* renderer = mySemaforRenderer.get();
  const size_t slots = renderer ? renderer->sharedMaterials().size() : 0;
  // Slot index 3 needs at least four materials, so a renderer with three or fewer is refused.
  if (slots <= static_cast<size_t>(kLightsMaterial)) {
    if (!warned_) {
      engine::Log::Error("Start lights '{}': the gantry needs a renderer with {} materials, it has {}",
                         gameObject().name(), kLightsMaterial + 1, slots);
      warned_ = true;
    }
    return nullptr;
  }
  // The renderer's own copies: other gantries sharing the material keep their lights.
  return renderer->materials()[static_cast<size_t>(kLightsMaterial)].get();
}

void SemaforLights::HandleReset() {
  lightsValue = range;
  engine::Material* lights = LightsMaterial();
  if (!lights) return;
  lights->SetFloat(lightsValueId_, range);
  lights->SetFloat(countingId_, 1);
  lights->SetFloat(goId_, 0);
}

void SemaforLights::HandleCountdownStep(int n) {
  // With range 6 and step 1, steps 5 to 0 bring the value from 6 down to 0; earlier steps leave it
  // at 6.
  if (n > 5) return;
  // Counted before the material is looked up, so the value stays in step with the countdown even
  // without one.
  lightsValue -= step;
  engine::Material* lights = LightsMaterial();
  if (!lights) return;
  lights->SetFloat(lightsValueId_, lightsValue);
  if (n <= 0) {
    lights->SetFloat(countingId_, 0);
    lights->SetFloat(goId_, 1);
  }
}

}  // namespace kolvex
