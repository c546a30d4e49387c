#pragma once
// The audio state of the running application: the enabled sources (whose play positions it
// advances each frame in real time), the listener's pause and volume.

#include <vector>

#include "engine/application.h"
#include "engine/object.h"

namespace engine {

class AudioSource;
class EngineSound;

class AudioSystem : public System {
 public:
  static AudioSystem& Get();
  static AudioSystem* Find();

  void BeginFrame() override;

  std::vector<Ref<AudioSource>> sources;
  // Enabled engine-sound synthesizers, in the order they were enabled.
  std::vector<Ref<EngineSound>> engineSounds;
  // AudioListener: a paused listener stops every play position; the volume scales all.
  bool paused = false;
  float listenerVolume = 1.0f;
};

class AudioListener {
 public:
  AudioListener() = delete;
  static bool pause();
  static void SetPause(bool paused);
  static float volume();
  static void SetVolume(float volume);
};

}  // namespace engine
