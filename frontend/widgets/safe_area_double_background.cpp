/*
 * Chooses the background at Start and again on each safe area change while the component is
 * enabled.
 */
#include "frontend/widgets/safe_area_double_background.h"

#include "engine/game_object.h"
#include "engine/render/screen.h"
#include "frontend/widgets/safe_area_detection.h"

namespace kolvex {

void SafeAreaDoubleBackground::ApplySafeArea(engine::Rect safeArea) {
  // On a screen 2400 wide, a safe area of 2300 shows the outside object, one of 2400 the inside
  // object.
  const bool notched = safeArea.width < static_cast<float>(engine::Screen::width());
  if (engine::GameObject* outside = objectOutsideSafeZone.get()) outside->SetActive(notched);
  if (engine::GameObject* inside = objectInsideSafeZone.get()) inside->SetActive(!notched);
}

void SafeAreaDoubleBackground::Start() { ApplySafeArea(engine::Screen::safeArea()); }

void SafeAreaDoubleBackground::OnEnable() {
  subscription_ = SafeAreaDetection::OnSafeAreaChanged.Subscribe(
      [this](engine::Rect area) { ApplySafeArea(area); });
}

// The subscribed lambda holds a raw this, so it must not outlast the enabled component.
void SafeAreaDoubleBackground::OnDisable() { subscription_.Reset(); }

}  // namespace kolvex
