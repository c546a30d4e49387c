#include "frontend/widgets/radial_fill.h"

#include <cmath>
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace kolvex {

namespace {
// The share as a whole percentage, truncated: 0.35f * 100 in float is 35, and a product that
// lands just below a whole number shows the number below.
int Percent(float fraction) {
  const float p = fraction * 100.0f;
  if (!std::isfinite(p)) return 0;
  return static_cast<int>(p);
}
}  // namespace

void RadialFill::Start() {
  if (engine::Image* g = imageGravel.get()) g->SetFillAmount(0.5f);
  if (engine::Text* t = textGravel.get()) {
    t->SetText("Gravel: " + std::to_string(Percent(gravelPercentage)) + "%");
  }
  if (engine::Image* a = imageAsphalt.get()) a->SetFillAmount(asphaltPercentage * 0.5f);
  if (engine::Text* t = textAsphalt.get()) {
    t->SetText("Asphalt: " + std::to_string(Percent(asphaltPercentage)) + "%");
  }
}

}  // namespace kolvex
