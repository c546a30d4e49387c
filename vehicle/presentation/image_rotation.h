#pragma once
// Spins a UI image about its own z axis at a constant speed (a busy indicator).

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class RectTransform;
}

namespace kolvex {

class ImageRotation : public engine::Component {
 public:
  float rotateSpeed = 100.0f;  // degrees per second

  void Awake() override;
  void Update() override;

 private:
  engine::Ref<engine::RectTransform> rect_;
};

}  // namespace kolvex
