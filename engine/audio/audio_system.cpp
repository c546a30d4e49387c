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
  // One pass over the list each frame: sources that are gone drop out, the others advance in
  // their order (advancing never changes the list).
  size_t kept = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    AudioSource* s = sources[i].get();
    if (!s) continue;
    if (kept != i) sources[kept] = std::move(sources[i]);
    ++kept;
    s->Advance(dt);
  }
  sources.resize(kept);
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
