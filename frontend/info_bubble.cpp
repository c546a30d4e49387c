#include "frontend/info_bubble.h"

#include <cmath>

#include "engine/time.h"
#include "engine/transform.h"

namespace kolvex {

void InfoBubble::Start() {
  if (engine::Transform* target = TrackTarget.get()) {
    offset_ = transform().position() - target->position();
  }
}

void InfoBubble::Update() {
  const float s = std::sin(WobbleFrequency * engine::Time::timeSinceLevelLoad());
  // Each frame's wobble is added to the rotation it already has.
  transform().Rotate(WobbleAxis * s * WobbleAmplitude);
  if (engine::Transform* target = TrackTarget.get()) {
    transform().SetPosition(target->position() + offset_);
  }
}

}  // namespace kolvex
