/*
 * Turns the ground contacts of one car's four wheels into strips of skid marks. SetCar binds the
 * car, clears the wheel state and listens for its reset; Update then visits the wheels each frame.
 * The index of a wheel's last mark joins the next mark to its strip, and -1 means there is nothing
 * to join.
 */
#include "vehicle/presentation/car_visual_effects.h"

#include "engine/game_object.h"
#include "engine/math.h"
#include "vehicle/car_movement.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/wheel.h"

namespace kolvex {

void CarVisualEffects::SetCar(CarMovement* car) {
  resetSubscription_.Reset();
  resetPending = false;
  car_ = car;
  wheels = {};
  lastMarkIndex = {-1, -1, -1, -1};
  lastSurface = {};
  carVisuals.reset();
  if (!car) return;
  resetSubscription_ = car->OnReset.Subscribe([this] { resetPending = true; });
  carVisuals = car->GetComponent<CarVisuals>();
  for (size_t i = 0; i < 4; ++i) wheels[i] = car->wheels[i];
}

void CarVisualEffects::Clear() {
  if (engine::TireMarks* m = skidMarksRenderer.get()) m->Clear();
  if (engine::TireMarks* m = offroadTrailsRenderer.get()) m->Clear();
  resetPending = false;
}

void CarVisualEffects::OnDestroy() { resetSubscription_.Reset(); }

void CarVisualEffects::Update() {
  const CarMovement* car = car_.get();
  if (!car) return;
  engine::TireMarks* marks = skidMarksRenderer.get();
  const float alpha = carVisuals ? carVisuals->alpha() : 1.0f;
  const float width = carStatsCommon ? carStatsCommon->WheelWidth : 0.0f;
  for (size_t i = 0; i < 4; ++i) {
    const Wheel* w = wheels[i].get();
    if (!w) continue;
    if (!w->grounded) {
      lastSurface[i] = nullptr;
      lastMarkIndex[i] = -1;
      continue;
    }
    if (asphalt && w->surface == asphalt) {
      int idx = lastMarkIndex[i];
      // A wheel that rolled over another surface keeps its old index, so the surface comparison is
      // what stops a strip from bridging the gap.
      if (w->surface != lastSurface[i] || resetPending) idx = -1;
      float s = 1 - car->tractionFromSideslip;
      // Traction 0.7 gives a slide of 0.3; full traction with wheelspin counts as a slide of 1, so
      // wheels spinning without sideslip still mark.
      if (s < engine::kEpsilon && car->wheelspin > 0) s = 1;
      if (s > 0 && marks) {
        lastMarkIndex[i] = marks->AddMark(w->GroundContactPointVisual(), w->GroundNormal(), 1,
                                          skidMarkAlphaForSideslip.Evaluate(s) * alpha, width, idx);
      } else {
        lastMarkIndex[i] = -1;
      }
    }
    lastSurface[i] = w->surface;
  }
  // Cleared after the loop so that all four wheels see the same reset.
  resetPending = false;
}

}  // namespace kolvex
