/*
 * Keeps one music player alive across scene loads and fades its volume in real time, so the time
 * scale does not affect a fade. The first instance to wake registers itself; a later one destroys
 * its own object and leaves the first untouched.
 */
#include "vehicle/presentation/music_player.h"

#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/time.h"

namespace kolvex {

void MusicPlayer::Awake() {
  if (MusicPlayer* live = instance_.get(); live && live != this) {
    engine::DestroyImmediate(gameObject());
    return;
  }
  instance_ = this;
  engine::DontDestroyOnLoad(gameObject());
  if (StoredSettings::GetInt(keys::kMusic, defaults::kMusic) == 0) {
    if (engine::AudioSource* s = audioSource.get()) s->Stop();
  }
}

void MusicPlayer::FadeMusicVolume(float volume) {
  if (fadeRoutine && IsRoutineRunning(fadeRoutine) && !engine::Approximately(volume, targetVolume)) {
    StopRoutine(fadeRoutine);
  }
  targetVolume = volume;
  fadeRoutine = StartRoutine(Fade());
}

engine::Routine MusicPlayer::Fade() {
  const float start = engine::Time::realtimeSinceStartup();
  engine::AudioSource* s = audioSource.get();
  const float startVolume = s ? s->volume() : 0.0f;
  for (;;) {
    const float elapsed = engine::Time::realtimeSinceStartup() - start;
    // Fetched again after each wait, since the source may have been destroyed meanwhile.
    s = audioSource.get();
    // Leaving here first also keeps a fadeTime of 0 from reaching the division below.
    if (elapsed >= fadeTime) break;
    if (s) s->SetVolume(engine::Lerp(startVolume, targetVolume, elapsed / fadeTime));
    co_await engine::NextFrame();
  }
  if (s) s->SetVolume(targetVolume);
  fadeRoutine = 0;
}

}  // namespace kolvex
