/*
 * Plays a random pop when a flame set fires and lowers the engine sound meanwhile. Start
 * subscribes to both sets, Play chooses the clip, and Update writes the ducking factor that
 * EngineSoundController multiplies into its volume.
 */
#include "vehicle/presentation/exhaust_sounds.h"

#include "engine/random.h"
#include "vehicle/presentation/engine_sound_controller.h"
#include "vehicle/presentation/exhaust_fires.h"

namespace kolvex {

void ExhaustSounds::Start() {
  if (ExhaustFires* big = fireBig.get()) bigSubscription_ = big->OnFire.Subscribe([this] { PlayBigPop(); });
  if (ExhaustFires* small = fireSmall.get()) {
    smallSubscription_ = small->OnFire.Subscribe([this] { PlaySmallPops(); });
  }
}

void ExhaustSounds::PlayBigPop() { Play(single); }
void ExhaustSounds::PlaySmallPops() { Play(multiple); }

void ExhaustSounds::Play(const std::vector<std::shared_ptr<engine::AudioClip>>& clips) {
  engine::AudioSource* s = source.get();
  if (!s || clips.empty()) return;
  s->SetVolume(Alpha);
  // Both sets share one source, so a new pop cuts off the one still playing.
  if (s->isPlaying()) s->Stop();
  s->SetClip(clips[static_cast<size_t>(engine::Random::Global().Range(0, static_cast<int>(clips.size())))]);
  s->Play();
}

void ExhaustSounds::Update() {
  EngineSoundController* engine = engineSound.get();
  if (!engine) return;
  const engine::AudioSource* s = source.get();
  if (s && s->isPlaying()) {
    // A missing or zero-length clip reads the curve at 0 instead of dividing by zero.
    const float length = s->clip() ? s->clip()->length() : 0.0f;
    engine->volumeControl = engineSoundVolume.Evaluate(length > 0 ? s->time() / length : 0.0f);
  } else {
    engine->volumeControl = 1;
  }
}

}  // namespace kolvex
