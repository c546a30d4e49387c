#pragma once
// A bar whose width animates to a target width with ease-out-quad.

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine

namespace kolvex {

class AnimatedProgressImage : public engine::Component {
 public:
  engine::Ref<engine::Image> image;  // the bar

  engine::Ref<engine::RectTransform> barRect;
  bool animating = false;
  float duration = 0;
  float targetWidth = 0;
  engine::Vector2 startSize{0.0f};
  float elapsed = 0;

  // Animates the bar's width to `target` over `seconds`; a target within 0.001 of the current
  // width changes nothing. A duration of 0 (or less) sets the width at once.
  void AnimateValue(float target, float seconds);

  void Start() override;
  void Update() override;

 private:
  engine::RectTransform* Bar();
};

}  // namespace kolvex
