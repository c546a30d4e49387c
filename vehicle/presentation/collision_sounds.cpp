/*
 * Plays a random impact clip when the car at the root of this object reports an obstacle or ground
 * hit. Start subscribes to both events, the handlers turn force into volume, and PlayHit decides
 * whether the hit may take over the single audio source.
 */
#include "vehicle/presentation/collision_sounds.h"

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/random.h"
#include "engine/transform.h"
#include "vehicle/car_movement.h"

namespace kolvex {

void CollisionSounds::Start() {
  car = transform().root().GetComponent<CarMovement>();
  if (CarMovement* c = car.get()) {
    obstacleSubscription_ = c->OnObstacleHit.Subscribe([this](float f, float v) { HandleObstacleHit(f, v); });
    groundSubscription_ = c->OnGroundHit.Subscribe([this](float f, float v) { HandleGroundHit(f, v); });
  }
}

void CollisionSounds::HandleObstacleHit(float force, float /*speed*/) {
  if (!gameplaySettings) return;
  const GameplaySettings& g = *gameplaySettings;
  // With limits 10 and 50, a force of 30 gives 0.5; an Alpha of 0.4 lowers that to 0.2.
  PlayHit(engine::InverseLerp(g.minAudioHitForce, g.maxAudioHitForce, force) * Alpha, hitSoundsObstacle);
}

void CollisionSounds::HandleGroundHit(float force, float /*speed*/) {
  if (!gameplaySettings) return;
  const GameplaySettings& g = *gameplaySettings;
  if (force < g.minAudioHitForce) return;
  // Landings are heard at their own strength, whatever the car's fade.
  PlayHit(engine::InverseLerp(g.minAudioHitForce, g.maxAudioHitForce, force), hitSoundsGround);
}

void CollisionSounds::PlayHit(float volume, const std::vector<std::shared_ptr<engine::AudioClip>>& clips) {
  engine::AudioSource* s = source.get();
  if (!s || clips.empty()) return;
  // The source's volume is that of the last hit played, and an equally loud hit does not cut it.
  if (s->isPlaying() && !(volume > s->volume())) return;
  s->Stop();
  s->SetClip(clips[static_cast<size_t>(engine::Random::Global().Range(0, static_cast<int>(clips.size())))]);
  s->SetVolume(volume);
  s->Play();
}

}  // namespace kolvex
