#pragma once
// Keeps an object (a bubble or label) at a fixed offset from a target object and makes it wobble
// by turning it back and forth about an axis.

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Transform;
}

namespace kolvex {

class InfoBubble : public engine::Component {
 public:
  engine::Vector3 WobbleAxis{1.0f, 1.0f, 1.0f};
  float WobbleFrequency = 1.0f;
  float WobbleAmplitude = 0.25f;
  engine::Ref<engine::Transform> TrackTarget;

  void Start() override;
  void Update() override;

  const engine::Vector3& offset() const { return offset_; }

 private:
  engine::Vector3 offset_{0.0f};
};

}  // namespace kolvex
