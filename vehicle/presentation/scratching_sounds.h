#pragma once
// The scrape loop of a car grinding along a wall or the ground: every contact pulls its volume
// toward a level set by the contact speed; after the last contact it lingers, then fades out.
// The loop itself keeps playing; only its volume moves.

#include <memory>

#include "core/gameplay_settings.h"
#include "engine/event.h"
#include "vehicle/presentation/car_sound_part.h"

namespace kolvex {

class CarMovement;

class ScratchingSounds : public CarSoundPart {
 public:
  std::shared_ptr<const GameplaySettings> gameplaySettings;
  engine::Ref<CarMovement> car;  // the car at the root of this object
  float lastScratchTime = 0;

  void Scratch(float force, float speed);

  void Start() override;
  void Update() override;

 private:
  engine::Subscription obstacleSubscription_, groundSubscription_;
};

}  // namespace kolvex
