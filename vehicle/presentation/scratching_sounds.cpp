/*
 * Moves the volume of a scrape loop from two sides. Hits on obstacles and on the ground both go to
 * Scratch, which steers the volume toward a level and notes the time; Update fades it to zero once
 * that time is older than the linger time.
 */
#include "vehicle/presentation/scratching_sounds.h"

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "vehicle/car_movement.h"

namespace kolvex {

namespace {
// The largest volume step of a fade of `seconds` over this frame (instant for no fade time).
float FadeStep(float seconds) {
  // A 0.5 s fade in a 0.02 s frame gives a step of 0.04; an infinite step lands on the target at
  // once.
  const float dt = engine::Time::deltaTime();
  return seconds > 0 ? dt / seconds : engine::kInfinity;
}
}  // namespace

void ScratchingSounds::Start() {
  car = transform().root().GetComponent<CarMovement>();
  if (engine::AudioSource* s = source.get()) s->SetVolume(0);
  if (CarMovement* c = car.get()) {
    obstacleSubscription_ = c->OnObstacleHit.Subscribe([this](float f, float v) { Scratch(f, v); });
    groundSubscription_ = c->OnGroundHit.Subscribe([this](float f, float v) { Scratch(f, v); });
  }
}

void ScratchingSounds::Scratch(float force, float speed) {
  engine::AudioSource* s = source.get();
  if (!s || !gameplaySettings) return;
  const GameplaySettings& g = *gameplaySettings;
  // Returning before the time is noted means weak contacts do not delay the fade-out.
  if (force < g.minAudioScratchForce) return;
  const float target = engine::InverseLerp(g.minAudioScratchSpeed, g.maxAudioScratchSpeed, speed) * Alpha;
  s->SetVolume(engine::MoveTowards(s->volume(), target, FadeStep(g.audioScratchFadeInTime)));
  lastScratchTime = engine::Time::timeSinceLevelLoad();
}

void ScratchingSounds::Update() {
  engine::AudioSource* s = source.get();
  if (!s || !gameplaySettings) return;
  const GameplaySettings& g = *gameplaySettings;
  if (engine::Time::timeSinceLevelLoad() - lastScratchTime > g.audioScratchLingerTime) {
    s->SetVolume(engine::MoveTowards(s->volume(), 0, FadeStep(g.audioScratchFadeOutTime)));
  }
}

}  // namespace kolvex
