#pragma once
// A speed pad on the track: when the player's car crosses it in the track's direction, the car
// gets a power boost for a fixed time. A car that stays on the pad is boosted again after one
// physics step without boost; the race's reset ends any boost.

#include <limits>

#include "core/execution_order.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/event.h"

namespace kolvex {

class CarMovement;
class Sensor;

class SpeedPad : public engine::Component {
 public:
  // The colour its sensor box is drawn in while the track is laid out.
  static const engine::Color kEditorColor;

  float powerBoost = 1;  // factor applied to the car's powerBoost in every step of a boost
  float duration = 0;    // s
  engine::Ref<Sensor> sensor;
  float triggerTime = -std::numeric_limits<float>::infinity();  // level time; -inf: none
  engine::Ref<CarMovement> boostedCar;

  // Before the car's step, which reads the factor.
  int executionOrder() const override { return execution_order::kPowerBoost; }
  void Start() override;
  void FixedUpdate() override;

 private:
  engine::Subscription resetSubscription_;
};

}  // namespace kolvex
