/*
 * Picks the reference shape closest to a screen's width divided by its height, using the enum's
 * values as indexes into kRatios.
 */
#include "core/screen_aspect.h"

#include <cmath>

#include "engine/render/screen.h"

namespace kolvex {

ScreenAspect ScreenAspects::Nearest(float aspect) {
  int best = 0;
  float bestDistance = std::abs(aspect - kRatios[0]);
  for (int i = 1; i < 3; ++i) {
    const float d = std::abs(aspect - kRatios[i]);
    if (d < bestDistance) {  // strictly nearer: a tie keeps the earlier shape
      best = i;
      bestDistance = d;
    }
  }
  return static_cast<ScreenAspect>(best);
}

ScreenAspect ScreenAspects::Nearest(int width, int height) {
  // Also keeps the division below from dividing by zero. A portrait 1080 x 1920 screen gives
  // 0.5625, which is nearest to 1.77 and so counts as 16:9 too.
  if (height <= 0) return ScreenAspect::Ratio16x9;
  return Nearest(static_cast<float>(width) / static_cast<float>(height));
}

ScreenAspect ScreenAspects::Current() {
  return Nearest(engine::Screen::width(), engine::Screen::height());
}

}  // namespace kolvex
