#pragma once
// A body part (wing, fender) kept at a fixed offset from its wheel, so it follows the wheel's
// suspension travel; the part and the wheel share a parent.

#include "engine/component.h"
#include "engine/math.h"
#include "engine/transform.h"

namespace kolvex {

class VivareWingLookAt : public engine::Component {
 public:
  engine::Ref<engine::Transform> wheel;
  engine::Vector3 offset{0.0f};

  void Start() override;
  // After the car has posed its wheels.
  void LateUpdate() override;
};

}  // namespace kolvex
