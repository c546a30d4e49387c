#pragma once
// Particle emitters as presentation state: whether they play, the emission rates (per second and
// per metre travelled, each with a multiplier the game turns), start colour and size. Headless,
// emission is counted (particles that would have been emitted) rather than simulated.

#include "engine/color.h"
#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class ParticleSystem : public Component {
 public:
  struct Emission {
    bool enabled = true;
    float rateOverTime = 10.0f;
    float rateOverTimeMultiplier = 1.0f;
    float rateOverDistance = 0.0f;
    float rateOverDistanceMultiplier = 1.0f;
  };
  struct Main {
    Color startColor = Color::white;
    float startSize = 1.0f;
    float startLifetime = 5.0f;
    float startSpeed = 5.0f;
    bool loop = true;
    float duration = 5.0f;
    bool playOnAwake = true;
  };

  Emission emission;
  Main main;

  void Play();
  void Stop();
  void Pause();
  void Clear();
  // Emits a burst now.
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  // Particles emitted since the last Clear (headless count; rates accumulate each frame).
  double emittedCount() const { return emitted_; }

  void OnEnable() override;
  void Update() override;

 private:
  bool playing_ = false;
  bool paused_ = false;
  bool autoPlayed_ = false;
  double emitted_ = 0;
  Vector3 lastPosition_{0.0f};
  bool hasLastPosition_ = false;
};

}  // namespace engine
