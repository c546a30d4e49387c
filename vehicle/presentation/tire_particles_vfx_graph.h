#pragma once
// The visual-effect-graph variant of the tyre effects: one graph per surface, its "Spawn Rate"
// set from the traction loss on loose ground. It ignores the particle level.

#include <vector>

#include "engine/component.h"
#include "engine/physics/physics_types.h"
#include "engine/render/visual_effect.h"

namespace kolvex {

class Wheel;

class TireParticlesVFXGraph : public engine::Component {
 public:
  static constexpr const char* kSpawnRate = "Spawn Rate";

  struct TireEmitterParams {
    engine::PhysicMaterialRef surface;
    engine::Ref<engine::VisualEffect> visualEffect;
    bool solid = false;
    float speedRatio = 0.5f;
    float scale = 1;
  };

  std::vector<TireEmitterParams> surfaces;
  engine::Ref<Wheel> wheel;

  void Awake() override;
  void Update() override;
};

}  // namespace kolvex
