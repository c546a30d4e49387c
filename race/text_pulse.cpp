/*
 * Runs one coroutine that enlarges a text step by step, once per frame, until its time is up or
 * the text is gone.
 */
#include "race/text_pulse.h"

#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/text.h"

namespace kolvex {

engine::Routine TextPulse::PulseText(engine::Ref<engine::Text> text, float scaleSpeed, float maxScale, float duration) {
  float elapsed = 0;
  float scale = text ? text->transform().localScale().x : 1.0f;
  while (elapsed < duration) {
    engine::Text* shown = text.get();
    if (!shown) co_return;
    const float dt = engine::Time::unscaledDeltaTime();
    elapsed += dt;
    if (scale < maxScale) {
      // With scaleSpeed 0.02 and a frame of 0.01 s the step is 0.02.
      scale += scaleSpeed * dt * 100.0f;
      shown->transform().SetLocalScale({scale, scale, 1.0f});
    }
    co_await engine::NextFrame();
  }
}

}  // namespace kolvex
