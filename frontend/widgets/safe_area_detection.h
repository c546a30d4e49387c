#pragma once
// Watches the device's safe area (the part of the screen not covered by a notch or rounded
// corners) and raises OnSafeAreaChanged, for every subscriber in any scene, whenever it changes
// (also when only its position changes, as when a notched phone turns to its other side).

#include <functional>

#include "core/safe_area_changed.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/rect.h"

namespace kolvex {

using SafeAreaChangedHandler = std::function<void(engine::Rect)>;

class SafeAreaDetection : public engine::Component {
 public:
  // Subscribe to get the new rectangle (x, y, width, height in pixels). The event itself is
  // core's safeAreaChanged, which SafeAreaPanel listens to.
  static inline engine::Event<engine::Rect>& OnSafeAreaChanged = safeAreaChanged;

  engine::Rect lastSafeArea;

  void Awake() override;
  void Update() override;
};

}  // namespace kolvex
