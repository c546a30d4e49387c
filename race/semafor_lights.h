#pragma once
// The start-light gantry: its fourth material's shader shows the countdown. At every race set-up
// the lights value goes back to `range` with the counting flag on; each countdown step from 5
// down takes `step` off it, and the last step (the start signal) turns the lights to go.

#include <memory>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/render/renderer.h"

namespace kolvex {

class SemaforLights : public engine::Component {
 public:
  // The material slot of the gantry's renderer that carries the lights.
  static constexpr int kLightsMaterial = 3;
  // The shader properties of the lights material.
  static constexpr const char* kLightsValueProperty = "Vector1_9A07E132";
  static constexpr const char* kCountingProperty = "Vector1_982B787C";
  static constexpr const char* kGoProperty = "Vector1_C1240D69";

  float range = 6;  // the lights value at rest
  float step = 1;   // taken off per countdown step
  engine::Ref<engine::MeshRenderer> mySemaforRenderer;
  float lightsValue = 0;

  void HandleReset();
  void HandleCountdownStep(int n);

  void Awake() override;
  void Start() override;

 private:
  // The lights material, or null (logged once) when the renderer has fewer slots.
  engine::Material* LightsMaterial();

  int lightsValueId_ = 0;
  int countingId_ = 0;
  int goId_ = 0;
  bool warned_ = false;
  engine::Subscription resetSubscription_;
  engine::Subscription stepSubscription_;
};

}  // namespace kolvex
