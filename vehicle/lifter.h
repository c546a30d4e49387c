#pragma once
// One platform of a tilt rig: it carries one wheel of the off-road preview twin and moves up
// and down with a noise pattern sampled at the real car's wheel position, with the bump shape of
// the surface under that real wheel. The same bump is written into the real wheel's
// lifterOffset, which moves the real car's visible wheel.

#include <memory>

#include "core/gameplay_settings.h"
#include "engine/component.h"
#include "engine/math.h"
#include "vehicle/surfaces.h"

namespace kolvex {

class Wheel;

class Lifter : public engine::Component {
 public:
  std::shared_ptr<const Surfaces> surfaces;
  std::shared_ptr<const GameplaySettings> settings;  // maxLifterToWheelDistance
  engine::Ref<Wheel> realWheel;
  float strength = 0;  // 0..1, set by the simulation
  bool on = false;
  engine::Vector3 basePosition = engine::kZero;  // world
  engine::Ref<engine::Transform> realWheelTransform;

  bool On() const { return on; }
  Wheel* RealWheel() const { return realWheel.get(); }
  float GroundPositionY() const { return basePosition.y; }

  // Starts following `realWheel`'s road under `rigWheel`, resting maxLifterToWheelDistance
  // below the rig wheel.
  void TurnOn(Wheel& realWheel, Wheel& rigWheel);
  void TurnOff();

  // The bump height (m) above basePosition for the current strength at the real wheel.
  float BumpHeight() const;

  void FixedUpdate() override;
};

}  // namespace kolvex
