#include "frontend/widgets/animated_text_fade.h"

#include "engine/time.h"
#include "engine/ui/text.h"

namespace kolvex {

void AnimatedTextFade::StartAnimation() {
  engine::Text* t = text.get();
  if (!t) return;
  elapsed = 0;
  if (!(animationDurationSeconds > 0)) {
    animating = false;
    t->SetAlpha(targetAlpha);
    return;
  }
  animating = true;
  t->SetAlpha(startAlpha);
}

void AnimatedTextFade::Update() {
  if (!animating) return;
  engine::Text* t = text.get();
  if (!t) {
    animating = false;
    return;
  }
  const float dt = engine::Time::deltaTime();
  float alpha = t->alpha() + dt / animationDurationSeconds * (targetAlpha - startAlpha);
  elapsed += dt;
  if (elapsed >= animationDurationSeconds) {
    // The last step lands on the target instead of passing it by part of a frame.
    animating = false;
    alpha = targetAlpha;
  }
  t->SetAlpha(alpha);
}

}  // namespace kolvex
