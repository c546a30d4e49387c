/*
 * Plays a ground noise while at least one wheel touches a listed surface. Awake publishes the
 * instance for Latest; Update recomputes the intensity from load and speed and starts, stops or
 * sets the volume of the source with it.
 */
#include "vehicle/presentation/dirt_audio.h"

#include <algorithm>

#include "engine/math.h"
#include "vehicle/car_movement.h"
#include "vehicle/wheel.h"

namespace kolvex {

void DirtAudio::Awake() {
  CarSoundPart::Awake();
  latest_ = this;
}

void DirtAudio::Update() {
  engine::AudioSource* s = source.get();
  const CarMovement* car = carMovement.get();
  if (!s || !car) return;
  bool onListed = false;
  for (const auto& surface : surfaces) {
    for (const auto& ref : car->wheels) {
      const Wheel* w = ref.get();
      if (w && surface && w->surface == surface) {
        onListed = true;
        break;
      }
    }
    if (onListed) break;
  }
  if (!onListed) {
    if (s->isPlaying()) s->Stop();
    return;
  }
  if (Alpha <= 0) {
    intensity = 0;
    s->Stop();
    return;
  }
  const float reference = car->referenceNormalForce;
  const float extra = car->carStatsCommon ? car->carStatsCommon->ExtraNormalForceMaxPercent : 0.0f;
  // The load is capped at the reference plus the extra share: with a reference of 4000 and an
  // extra of 0.5, a force of 8000 counts as 6000 and gives 1.5.
  const float load = reference > 0
                         ? engine::Clamp(car->normalForce, 0.0f, reference * (1 + extra)) / reference
                         : 0.0f;
  intensity = load * engine::InverseLerp(0, maxSpeed, engine::Magnitude(car->velocity));
  if (intensity > 0) {
    if (!s->isPlaying() && s->isActiveAndEnabled()) s->Play();
    s->SetVolume(intensity);
  } else {
    s->Stop();
  }
}

}  // namespace kolvex
