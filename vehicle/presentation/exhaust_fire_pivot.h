#pragma once
// Turns a flame sprite about the car's long axis so that its face looks toward the race camera:
// the sprite keeps the followed car's body forward as its own forward and rolls about it.

#include "engine/component.h"

namespace kolvex {

class ExhaustFirePivot : public engine::Component {
 public:
  void Update() override;
};

}  // namespace kolvex
