#include "vehicle/presentation/car_sound_part.h"

#include "engine/game_object.h"

namespace kolvex {

void CarSoundPart::Awake() {
  source = GetComponent<engine::AudioSource>();
  if (engine::AudioSource* s = source.get()) createdPriority_ = s->priority();
}

engine::AudioSource* CarSoundPart::Source() {
  // A part whose object was switched off before it woke has not looked for its source yet.
  if (!source) source = GetComponent<engine::AudioSource>();
  return source.get();
}

void CarSoundPart::SetupForRoad() {
  engine::AudioSource* s = Source();
  if (!s) return;
  s->SetSpatialBlend(0);
  s->outputAudioMixerGroup = group;
}

void CarSoundPart::SetupForGhosting() {
  engine::AudioSource* s = Source();
  if (!s) return;
  s->SetSpatialBlend(1);
  s->SetPriority(createdPriority_ + 1);
  s->outputAudioMixerGroup = opponentGroup;
}

}  // namespace kolvex
