#pragma once
// A suspension arm or strut that aims at a point on its wheel, so it follows the wheel's travel.

#include "engine/component.h"
#include "engine/transform.h"

namespace kolvex {

class SuspensionPart : public engine::Component {
 public:
  engine::Ref<engine::Transform> lookAt;

  // After the car has posed its wheels.
  void LateUpdate() override;
};

}  // namespace kolvex
