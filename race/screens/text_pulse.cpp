/*
 * Enlarges a UI text one step per frame, looking the text up again through its reference after
 * each wait.
 */
#include "race/screens/text_pulse.h"

#include "engine/object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/text.h"

namespace kolvex {

engine::Routine TextPulse::PulseText(engine::Text& text, float scaleSpeed, float maxScale, float duration) {
  const engine::Ref<engine::Text> target(&text);
  float elapsed = 0;
  float scale = text.transform().localScale().x;
  while (elapsed < duration) {
    engine::Text* t = target.get();
    if (!t) co_return;
    const float dt = engine::Time::unscaledDeltaTime();
    elapsed += dt;
    if (scale < maxScale) {
      // At scaleSpeed 0.05, a 0.02 s frame adds 0.1: from 1.0 towards 1.15 it goes 1.1, 1.2, then
      // holds.
      scale += scaleSpeed * dt * 100.0f;
      t->transform().SetLocalScale({scale, scale, 1.0f});
    }
    co_await engine::NextFrame();
  }
}

}  // namespace kolvex
