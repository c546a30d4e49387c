#pragma once
// Removes a spawned sparks effect once it has burnt out.

#include "engine/component.h"

namespace kolvex {

class SparksExecutioner : public engine::Component {
 public:
  float Lifetime = 1;

  void Start() override;
  void DestroySelf();
};

}  // namespace kolvex
