#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/time.h"

namespace engine {

AudioSystem& AudioSystem::Get() { return Application::Current().GetSystem<AudioSystem>(); }

AudioSystem* AudioSystem::Find() { return Application::Exists() ? &Get() : nullptr; }

void AudioSystem::BeginFrame() {
  // The time since the last frame is real time heard by the player.
  if (paused) return;
  const float dt = Time::unscaledDeltaTime();
  std::erase_if(sources, [](const Ref<AudioSource>& s) { return !s; });
  for (size_t i = 0; i < sources.size(); ++i) {
    if (AudioSource* s = sources[i].get()) s->Advance(dt);
  }
}

bool AudioListener::pause() {
  AudioSystem* a = AudioSystem::Find();
  return a && a->paused;
}
void AudioListener::SetPause(bool paused) { AudioSystem::Get().paused = paused; }
float AudioListener::volume() {
  AudioSystem* a = AudioSystem::Find();
  return a ? a->listenerVolume : 1.0f;
}
void AudioListener::SetVolume(float volume) {
  if (std::isfinite(volume)) AudioSystem::Get().listenerVolume = std::clamp(volume, 0.0f, 1.0f);
}

}  // namespace engine
