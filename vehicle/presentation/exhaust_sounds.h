#pragma once
// The pops of the exhaust flames: a single clip for a big flame, a volley for a small one, at
// the hub's volume. While a pop plays the engine sound is ducked by a curve over the pop's play
// position.

#include <memory>
#include <vector>

#include "engine/animation_curve.h"
#include "engine/audio/audio_clip.h"
#include "engine/event.h"
#include "vehicle/presentation/car_sound_part.h"

namespace kolvex {

class EngineSoundController;
class ExhaustFires;

class ExhaustSounds : public CarSoundPart {
 public:
  std::vector<std::shared_ptr<engine::AudioClip>> single;
  std::vector<std::shared_ptr<engine::AudioClip>> multiple;
  engine::Ref<ExhaustFires> fireBig;
  engine::Ref<ExhaustFires> fireSmall;
  engine::Ref<EngineSoundController> engineSound;
  engine::AnimationCurve engineSoundVolume = engine::AnimationCurve::Constant(0, 1, 1);

  void PlayBigPop();
  void PlaySmallPops();

  void Start() override;
  void Update() override;

 private:
  void Play(const std::vector<std::shared_ptr<engine::AudioClip>>& clips);
  engine::Subscription bigSubscription_, smallSubscription_;
};

}  // namespace kolvex
