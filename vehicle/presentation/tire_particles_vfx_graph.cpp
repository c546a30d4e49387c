/*
 * Sets one spawn rate per surface graph each frame: zero for graphs of other surfaces or a wheel
 * off the ground, and a value from traction loss for the matching one.
 */
#include "vehicle/presentation/tire_particles_vfx_graph.h"

#include "engine/game_object.h"
#include "vehicle/car_movement.h"
#include "vehicle/wheel.h"

namespace kolvex {

void TireParticlesVFXGraph::Awake() { wheel = GetComponentInParent<Wheel>(); }

void TireParticlesVFXGraph::Update() {
  const Wheel* w = wheel.get();
  if (!w || !w->grounded || !w->surface) {
    for (TireEmitterParams& e : surfaces) {
      if (engine::VisualEffect* fx = e.visualEffect.get()) fx->SetFloat(kSpawnRate, 0);
    }
    return;
  }
  TireEmitterParams* match = nullptr;
  for (TireEmitterParams& e : surfaces) {
    if (e.surface == w->surface) {
      match = &e;
    } else if (engine::VisualEffect* fx = e.visualEffect.get()) {
      fx->SetFloat(kSpawnRate, 0);
    }
  }
  if (!match) return;
  // Both stay 0 on solid ground, so its graph gets a rate of 0.
  float s = 0;
  float b = 0;
  if (!match->solid) {
    const CarMovement* car = w->carMovement.get();
    s = car ? 1 - car->tractionFromSideslip : 0.0f;
    b = match->speedRatio;
  }
  if (engine::VisualEffect* fx = match->visualEffect.get()) {
    // With speedRatio 0.5, scale 1 and loss 0.4 the rate is 0.7.
    fx->SetFloat(kSpawnRate, b + match->scale * s * (1 - b));
  }
}

}  // namespace kolvex
