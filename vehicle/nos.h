#pragma once
// Developer boost: while the space key is held, the race's player car gets this power factor in
// every physics step (the car puts it back to 1 every frame).

#include "engine/component.h"

namespace kolvex {

class NOS : public engine::Component {
 public:
  float powerBoost = 1;

  void FixedUpdate() override;
};

}  // namespace kolvex
