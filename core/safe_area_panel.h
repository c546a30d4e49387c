#pragma once
// Keeps a UI region inside the screen's safe area. A notch on one side is mirrored as an equal
// margin on the other, so the layout stays centred; vertical insets are taken as they are.
// While enabled it follows every change SafeAreaDetection announces (core/safe_area_changed.h).

#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/rect.h"

namespace engine {
class RectTransform;
}

namespace kolvex {

class SafeAreaPanel : public engine::Component {
 public:
  engine::Ref<engine::RectTransform> panel;

  void ApplySafeAreaToPanel(engine::Rect safeArea);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Subscription subscription_;
};

}  // namespace kolvex
