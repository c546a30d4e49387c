/*
 * TurnOn fixes a rest position under the rig wheel; each physics step then adds the current bump
 * to it and hands the same bump to the real wheel.
 */
#include "vehicle/lifter.h"

#include "engine/perlin.h"
#include "engine/transform.h"
#include "vehicle/wheel.h"

namespace kolvex {

void Lifter::TurnOn(Wheel& real, Wheel& rigWheel) {
  realWheel = real;
  realWheelTransform = real.transform();
  on = true;
  const float below = settings ? settings->maxLifterToWheelDistance : 0.0f;
  basePosition = rigWheel.transform().position() - below * engine::kUp;
}

void Lifter::TurnOff() {
  realWheel.reset();
  on = false;
}

float Lifter::BumpHeight() const {
  const Wheel* wheel = realWheel.get();
  const engine::Transform* at = realWheelTransform.get();
  if (!wheel || !at || !surfaces) return 0;
  // Wheels in the air get the table's first surface.
  const Surface& s = surfaces->GetSurface(wheel->surface);
  const engine::Vector3 p = at->position();
  // Sampling by world position ties the bumps to the road, so a standing wheel keeps its height.
  const float n = engine::PerlinNoise(p.x / s.bumpWidth, p.z / s.bumpWidth);
  // Strength scales the noise but not the base: 0.5 * 0.1 * 1 + 0.02 gives 0.07, and strength 0
  // still gives 0.02.
  return n * s.bumpHeight * strength + s.bumpBaseHeight;
}

void Lifter::FixedUpdate() {
  if (!on) return;
  Wheel* wheel = realWheel.get();
  if (!wheel) return;
  const float b = BumpHeight();
  transform().SetPosition(basePosition + engine::kUp * b);
  wheel->lifterOffset = engine::Vector3(0, b, 0);
}

}  // namespace kolvex
