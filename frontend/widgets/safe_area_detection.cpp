/*
 * Polls the safe area each frame; the starting value is stored without an event, so subscribers
 * read it themselves.
 */
#include "frontend/widgets/safe_area_detection.h"

#include "engine/render/screen.h"

namespace kolvex {

void SafeAreaDetection::Awake() { lastSafeArea = engine::Screen::safeArea(); }

void SafeAreaDetection::Update() {
  const engine::Rect current = engine::Screen::safeArea();
  if (current == lastSafeArea) return;
  lastSafeArea = current;
  OnSafeAreaChanged.Raise(current);
}

}  // namespace kolvex
