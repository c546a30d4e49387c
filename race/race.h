#pragma once
// The controller of a track scene (one per scene, registered as Race::Latest()): the cars it
// placed, the race camera, the gameplay tuning, and the reset event about twenty components
// listen to. Setting up a race lives with the race controller; this is the state the cars and
// their tools read.

#include <memory>
#include <string>

#include "core/component_singleton.h"
#include "core/gameplay_settings.h"
#include "core/stored_settings.h"
#include "engine/event.h"

namespace kolvex {

class CarMovement;
class CarVisuals;
class FollowCamera;

class Race : public LightComponentSingleton<Race> {
 public:
  engine::Ref<CarMovement> car;
  engine::Ref<CarMovement> opponentCar;
  engine::Ref<CarMovement> ghostCar;
  engine::Ref<FollowCamera> followCamera;
  std::shared_ptr<const GameplaySettings> settings;

  // ----- Read by the car presentation (camera, visuals, audio).
  // The opponent car's transform (the ghost's when there is no opponent).
  engine::Ref<engine::Transform> opponentTransform;
  engine::Ref<CarVisuals> opponentCarVisuals;

  // Raised at the end of every race set-up.
  engine::Event<> OnReset;

  // --- The game mode of this scene (the driving controls fade out after a duel's run by it).
  // "Server" or "Local", read once from the stored settings when the scene starts.
  std::string gameMode;
  void Start() override { gameMode = StoredSettings::GetGameMode(); }
  // ---
};

}  // namespace kolvex
