/*
 * Decides each frame whether one skid loop plays, and how loudly. Update turns the car's traction
 * into a loss, looks for a wheel on a listed surface, and lets the curve turn the loss into a
 * volume.
 */
#include "vehicle/presentation/skid_audio.h"

#include <algorithm>

#include "vehicle/car_movement.h"
#include "vehicle/launch_control.h"
#include "vehicle/wheel.h"

namespace kolvex {

namespace {
bool Listed(const std::vector<engine::PhysicMaterialRef>& list, const engine::PhysicMaterialRef& m) {
  // An empty material never matches, even if the list holds an empty entry.
  return m && std::find(list.begin(), list.end(), m) != list.end();
}
}  // namespace

void SkidAudio::Start() {
  if (!wheels.empty()) {
    if (const Wheel* w = wheels.front().get()) car = w->carMovement;
  }
}

void SkidAudio::Update() {
  engine::AudioSource* s = source.get();
  if (!s) return;
  const CarMovement* c = car.get();
  float loss = c ? 1 - c->tractionFromSideslip : 0.0f;
  if (c) {
    const LaunchControl* launch = c->launchControl.get();
    if (launch && launch->earlyStart && !launch->launchDone) loss = 1;
  }
  if (Alpha > 0) {
    for (const auto& ref : wheels) {
      const Wheel* w = ref.get();
      if (!w || !Listed(surfaces, w->surface)) continue;
      const float v = skidVolumeForSideslip.Evaluate(loss);
      if (v > 0) {
        if (!s->isPlaying() && s->isActiveAndEnabled()) s->Play();
        s->SetVolume(v);
      } else {
        s->Stop();
      }
      // The first matching wheel settles it, since the loss belongs to the whole car.
      return;
    }
  }
  s->Stop();
}

}  // namespace kolvex
