#pragma once
// Tyre smoke and dust from particle systems under one wheel, one system per surface: dust on
// loose ground with speed or slip, smoke on hard ground only while the wheels spin, its opacity
// following the tyre's temperature. The stored "particles" level scales every emission rate; at
// level 0 the emitters are switched off for good.

#include <memory>
#include <vector>

#include "engine/animation_curve.h"
#include "engine/component.h"
#include "engine/physics/physics_types.h"
#include "engine/render/particle_system.h"
#include "vehicle/car_stats.h"

namespace kolvex {

class Wheel;

class TireParticlesShuriken : public engine::Component {
 public:
  struct TireEmitterParams {
    engine::PhysicMaterialRef surface;
    engine::Ref<engine::ParticleSystem> particleSystem;
    bool solid = false;  // hard ground: smokes only from wheelspin
    float speedRatio = 0.5f;
    float rate = 1;
  };

  float minSpeed = 5;
  float minSlip = 0.3f;
  std::vector<TireEmitterParams> surfaces;
  engine::AnimationCurve tireTempPerSlip = engine::AnimationCurve::Linear(0, 0, 1, 1);
  float tireTemperaturePercent = 0;

  // Run-time.
  engine::Ref<Wheel> wheel;
  std::shared_ptr<const CarStatsCommon> carStatsCommon;
  int particlesLevel = 4;

  void SetEmission(engine::ParticleSystem& system, float value) const;
  static void SetSmokeAlpha(engine::ParticleSystem& system, float alpha);
  void UpdateTireTemperature(bool solid, float slip);

  void Awake() override;
  void Update() override;
};

}  // namespace kolvex
