#pragma once
// A text whose alpha moves linearly from a start to a target value.

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class Text;
}

namespace kolvex {

class AnimatedTextFade : public engine::Component {
 public:
  engine::Ref<engine::Text> text;
  float animationDurationSeconds = 1.0f;
  float startAlpha = 0.0f;
  float targetAlpha = 1.0f;

  bool animating = false;
  float elapsed = 0;

  // The text keeps its colour at startAlpha and fades from there; a duration of 0 (or less)
  // takes the target alpha at once.
  void StartAnimation();

  void Update() override;
};

}  // namespace kolvex
