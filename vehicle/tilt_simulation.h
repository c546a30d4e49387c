#pragma once
// A tilt rig: four lifters carrying one off-road preview twin at a time. Every frame it fades the
// lifters' bump strength in with the real car's distance from its start marker, once per race.

#include <memory>

#include "core/gameplay_settings.h"
#include "engine/component.h"
#include "engine/event.h"

namespace kolvex {

class IStartPosition;
class Lifter;
class TiltCar;

class TiltSimulation : public engine::Component {
 public:
  engine::Ref<Lifter> lifterFL, lifterFR, lifterRL, lifterRR;
  // offroadIntroStartDistance, offroadIntroEndDistance
  std::shared_ptr<const GameplaySettings> settings;
  bool introDone = false;
  engine::Ref<TiltCar> registeredCar;
  bool registered = false;
  engine::Ref<IStartPosition> startPoint;

  // Puts the twin on the lifters and returns the front-left lifter's base height (the twin's
  // groundHeight). Throws std::logic_error "Try to register render car while previous still
  // registered" when a twin is already on them; the first twin stays.
  float Register(TiltCar& twin, IStartPosition* startPoint);
  // Takes the twin off when it is the registered one; otherwise nothing.
  void Unregister(TiltCar& twin);

  // The intro strength for a real car `distance` metres from its start marker.
  float IntroStrength(float distance) const;

  void Start() override;
  void Update() override;

 private:
  void SetStrength(float strength);
  engine::Subscription resetSubscription_;
};

}  // namespace kolvex
