#pragma once
// Developer boost: while the space key is held, the race's player car gets this power factor in
// every physics step (the car puts it back to 1 every frame).

#include "core/execution_order.h"
#include "engine/component.h"

namespace kolvex {

class NOS : public engine::Component {
 public:
  float powerBoost = 1;

  // Before the car's step, which reads the factor.
  int executionOrder() const override { return execution_order::kPowerBoost; }
  void FixedUpdate() override;
};

}  // namespace kolvex
