#pragma once
// Developer aid: the distance between two objects, kept up to date for the inspector.

#include "engine/component.h"
#include "engine/math.h"
#include "engine/transform.h"

namespace kolvex {

class DistanceHelper : public engine::Component {
 public:
  engine::Ref<engine::Transform> transform1;
  engine::Ref<engine::Transform> transform2;
  float distance = 0;

  void Update() override {
    const engine::Transform* a = transform1.get();
    const engine::Transform* b = transform2.get();
    if (a && b) distance = engine::Distance(a->position(), b->position());
  }
};

}  // namespace kolvex
