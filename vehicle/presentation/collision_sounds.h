#pragma once
// Impact one-shots: a wall hit at the hub's volume, a ground hit (landing) at its own. A louder
// hit cuts a quieter one that still plays; a quieter hit never cuts a louder one.

#include <memory>
#include <vector>

#include "core/gameplay_settings.h"
#include "engine/audio/audio_clip.h"
#include "engine/event.h"
#include "vehicle/presentation/car_sound_part.h"

namespace kolvex {

class CarMovement;

class CollisionSounds : public CarSoundPart {
 public:
  std::vector<std::shared_ptr<engine::AudioClip>> hitSoundsObstacle;
  std::vector<std::shared_ptr<engine::AudioClip>> hitSoundsGround;
  std::shared_ptr<const GameplaySettings> gameplaySettings;
  engine::Ref<CarMovement> car;  // the car at the root of this object

  void HandleObstacleHit(float force, float speed);
  void HandleGroundHit(float force, float speed);
  void PlayHit(float volume, const std::vector<std::shared_ptr<engine::AudioClip>>& clips);

  void Start() override;

 private:
  engine::Subscription obstacleSubscription_, groundSubscription_;
};

}  // namespace kolvex
