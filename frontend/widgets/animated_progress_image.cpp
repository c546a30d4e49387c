#include "frontend/widgets/animated_progress_image.h"

#include <cmath>

#include "core/easing.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace kolvex {

engine::RectTransform* AnimatedProgressImage::Bar() {
  if (!barRect) {
    if (engine::Image* i = image.get()) barRect = engine::Ref<engine::RectTransform>(i->rectTransform());
  }
  return barRect.get();
}

void AnimatedProgressImage::Start() { Bar(); }

void AnimatedProgressImage::AnimateValue(float target, float seconds) {
  engine::RectTransform* bar = Bar();
  if (!bar || !std::isfinite(target)) return;
  const engine::Vector2 current = bar->sizeDelta();
  // Nothing at all: a running animation keeps its own start.
  if (std::abs(target - current.x) < 0.001f) return;
  startSize = current;
  targetWidth = target;
  if (!(seconds > 0)) {
    // No time to animate: the bar takes its width at once.
    animating = false;
    bar->SetSizeDelta(engine::Vector2(target, bar->sizeDelta().y));
    return;
  }
  elapsed = 0;
  duration = seconds;
  animating = true;
}

void AnimatedProgressImage::Update() {
  if (!animating) return;
  engine::RectTransform* bar = Bar();
  if (!bar) {
    animating = false;
    return;
  }
  const float f = engine::Clamp01(Easing::EaseOutQuad(elapsed / duration));
  const float height = bar->sizeDelta().y;
  engine::Vector2 size(startSize.x + (targetWidth - startSize.x) * f,
                       startSize.y + (height - startSize.y) * f);
  elapsed += engine::Time::deltaTime();
  if (elapsed >= duration) {
    // The last step lands on the target, so the bar never stops short of its value.
    animating = false;
    size = engine::Vector2(targetWidth, height);
  }
  bar->SetSizeDelta(size);
}

}  // namespace kolvex
