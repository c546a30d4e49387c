#pragma once
// The menu music. One player lives as long as the app, across scene loads (a second one, woken in
// a newly loaded scene, removes itself). It honours the stored "music" setting when it wakes and
// fades its volume on request in real time, so a paused game does not slow a fade.

#include "engine/audio/audio_source.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "vehicle/presentation/presentation_order.h"

namespace kolvex {

class MusicPlayer : public engine::Component {
 public:
  float fadeTime = 1;
  engine::Ref<engine::AudioSource> audioSource;

  float targetVolume = 1;
  engine::RoutineId fadeRoutine = 0;

  // The live player, or nullptr before the first one woke.
  static MusicPlayer* Instance() { return instance_.get(); }

  // Fades the music to `volume` over fadeTime seconds of real time.
  void FadeMusicVolume(float volume);

  int executionOrder() const override { return execution_order::kMusicPlayer; }
  void Awake() override;

 private:
  engine::Routine Fade();
  static inline engine::Ref<MusicPlayer> instance_;
};

}  // namespace kolvex
