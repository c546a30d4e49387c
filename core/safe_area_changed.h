#pragma once
// The notice of a changed safe area (the part of the screen not covered by a notch or rounded
// corners). SafeAreaDetection (frontend/widgets/safe_area_detection.h) raises it, as its static
// event OnSafeAreaChanged, whenever the screen's safe area changes; it is declared here, below
// the front end, so that SafeAreaPanel listens to the same event.

#include "engine/event.h"
#include "engine/rect.h"

namespace kolvex {

// Subscribers get the new rectangle (x, y, width, height in pixels).
inline engine::Event<engine::Rect> safeAreaChanged;

}  // namespace kolvex
