/*
 * Counts the particles an emitter would have made: each playing, unpaused update adds rate times
 * frame time and rate times distance moved. Play, Pause and Stop only switch flags, so the
 * fractional total stays until Clear.
 */
#include "engine/render/particle_system.h"

#include <glm/glm.hpp>

#include "engine/time.h"
#include "engine/transform.h"

namespace engine {

void ParticleSystem::Play() {
  playing_ = true;
  paused_ = false;
}

void ParticleSystem::Stop() {
  playing_ = false;
  paused_ = false;
}

void ParticleSystem::Pause() {
  if (playing_) paused_ = true;
}

void ParticleSystem::Clear() { emitted_ = 0; }

void ParticleSystem::Emit(int count) {
  if (count > 0) emitted_ += count;
}

void ParticleSystem::OnEnable() {
  // Forgetting the position keeps a move made while disabled from counting as travel.
  hasLastPosition_ = false;
  if (main.playOnAwake && !autoPlayed_) {
    autoPlayed_ = true;
    Play();
  }
}

void ParticleSystem::Update() {
  if (!playing_ || paused_ || !emission.enabled) {
    // Distance travelled while not emitting makes no particles when emission resumes.
    hasLastPosition_ = false;
    return;
  }
  emitted_ += emission.rateOverTime * emission.rateOverTimeMultiplier * Time::deltaTime();
  const float perMetre = emission.rateOverDistance * emission.rateOverDistanceMultiplier;
  if (perMetre == 0) {
    hasLastPosition_ = false;
    return;
  }
  const Vector3 here = transform().position();
  // At 2 per metre a 3 metre move adds 6.
  if (hasLastPosition_) emitted_ += perMetre * glm::length(here - lastPosition_);
  lastPosition_ = here;
  hasLastPosition_ = true;
}

}  // namespace engine
