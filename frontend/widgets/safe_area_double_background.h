#pragma once
// Shows one of two backgrounds: the one drawn for a screen whose safe area is narrower than the
// screen (a notch at the side), or the one for a safe area as wide as the screen.

#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/rect.h"

namespace engine {
class GameObject;
}

namespace kolvex {

class SafeAreaDoubleBackground : public engine::Component {
 public:
  engine::Ref<engine::GameObject> objectOutsideSafeZone;
  engine::Ref<engine::GameObject> objectInsideSafeZone;

  void ApplySafeArea(engine::Rect safeArea);

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Subscription subscription_;
};

}  // namespace kolvex
