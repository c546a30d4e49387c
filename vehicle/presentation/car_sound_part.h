#pragma once
// What the car's seven sound parts share: the volume factor the audio hub writes every frame
// (`Alpha`), the mixer groups of the player's car and of replay-driven cars, and the two set-ups:
// on the road (the player's car: heard in 2-D) and as a ghost (a replay car: heard in 3-D, one
// step lower in priority, through the opponent group).

#include <memory>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/component.h"

namespace kolvex {

class CarSoundPart : public engine::Component {
 public:
  float Alpha = 1;
  std::shared_ptr<engine::AudioMixerGroup> group;
  std::shared_ptr<engine::AudioMixerGroup> opponentGroup;
  // The part's own source (the engine part plays through the synthesizer instead).
  engine::Ref<engine::AudioSource> source;

  virtual void SetupForRoad();
  virtual void SetupForGhosting();

  void Awake() override;

 protected:
  engine::AudioSource* Source();
  int createdPriority_ = 128;
};

}  // namespace kolvex
