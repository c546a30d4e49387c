#pragma once
// The hub of a car's sound: it switches the seven sound parts on or off with the stored "sound"
// setting, sets them up for the player's car, a replay-driven car or a tilt-rig car, and every
// frame computes one volume factor (the car's audio alpha) that it hands to every part: silent
// while the game is paused (unless a tutorial lesson keeps the sound) or once the duel's tour is
// completed; full for the player's own car; for a replay car, fading with its distance from the
// player's car and, up close, with its visibility.

#include <memory>
#include <vector>

#include "core/gameplay_settings.h"
#include "engine/component.h"
#include "vehicle/presentation/presentation_order.h"

namespace kolvex {

class CarSoundPart;
class CarVisuals;
class CollisionSounds;
class DirtAudio;
class EngineSoundController;
class ExhaustSounds;
class ScratchingSounds;
class SkidAudio;

class CarAudio : public engine::Component {
 public:
  engine::Ref<SkidAudio> skidAudio;
  engine::Ref<SkidAudio> dirtSkidAudio;
  engine::Ref<DirtAudio> dirtAudio;
  engine::Ref<EngineSoundController> engineAudio;
  engine::Ref<ExhaustSounds> exhaustAudio;
  engine::Ref<CollisionSounds> collisionAudio;
  engine::Ref<ScratchingSounds> scratchingAudio;
  std::shared_ptr<const GameplaySettings> settings;
  engine::Ref<CarVisuals> carVisuals;

  bool fadeByDistance = false;
  float currentVolume = 1;

  void SetupForDriving();
  void SetupForReplay();
  void SetupForOffroad();

  // The seven parts, those still present.
  std::vector<CarSoundPart*> Parts() const;

  int executionOrder() const override { return execution_order::kCarAudio; }
  void Update() override;

 private:
  void ActivateParts(bool active);
  void UpdateVolume();
};

}  // namespace kolvex
