#pragma once
// A car's brake and tail light: the lamp's emission and the glow sprite's opacity. Lit steadily
// while the car brakes or after the race has ended; blinking while the car coasts fast after its
// launch; dark otherwise. The glow fades with the car's alpha.

#include <memory>

#include "core/gameplay_settings.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/render/renderer.h"

namespace kolvex {

class CarMovement;
class CarVisuals;

class CarLight : public engine::Component {
 public:
  static const int EmissionColorProperty;  // "_EmissionColor"

  engine::Color colorOff = engine::Color::black;
  engine::Color colorOn = engine::Color::red;
  float glowOff = 0;
  float glowOn = 1;
  engine::Ref<engine::Renderer> light;
  engine::Ref<engine::Renderer> glow;
  engine::Ref<CarMovement> carMovement;
  engine::Ref<CarVisuals> carVisuals;
  std::shared_ptr<const GameplaySettings> settings;

  float blinkStartTime = 0;
  bool wasBlinking = false;
  // Whether the light shone in the last frame.
  bool lit = false;

  void Awake() override;
  void Update() override;
};

}  // namespace kolvex
