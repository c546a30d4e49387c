/*
 * Turns the safe area in pixels into anchors, as fractions of the screen, for the panel's
 * RectTransform. Awake finds the panel and applies the current area; later changes arrive through
 * a subscription held from OnEnable to OnDisable.
 */
#include "core/safe_area_panel.h"

#include <cmath>

#include "core/safe_area_changed.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/render/screen.h"
#include "engine/ui/rect_transform.h"

namespace kolvex {

void SafeAreaPanel::Awake() {
  panel = engine::Ref<engine::RectTransform>(engine::RectTransform::Of(gameObject()));
  ApplySafeAreaToPanel(engine::Screen::safeArea());
}

void SafeAreaPanel::OnEnable() {
  subscription_ = safeAreaChanged.Subscribe(
      [this](engine::Rect area) { ApplySafeAreaToPanel(area); });
}

void SafeAreaPanel::OnDisable() { subscription_.Reset(); }

void SafeAreaPanel::ApplySafeAreaToPanel(engine::Rect safeArea) {
  engine::RectTransform* rt = panel.get();
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  if (!rt || !(w > 0) || !(h > 0)) return;
  engine::Vector2 min = safeArea.position();
  engine::Vector2 max = safeArea.position() + safeArea.size();
  // On a screen 2340 wide, an area from 100 to 2340 has its right edge pulled in to 2240, giving
  // anchors of about 0.043 and 0.957. An area inset on both sides is left as it is.
  if (safeArea.width < w) {
    if (min.x < 0.1f) {
      min.x = safeArea.x + w - safeArea.width;  // inset only on the right: mirror it on the left
    } else if (std::abs(max.x - w) < 0.1f) {
      max.x = max.x - (w - safeArea.width);  // inset only on the left: mirror it on the right
    }
  }
  rt->SetAnchors(min / engine::Vector2(w, h), max / engine::Vector2(w, h));
}

}  // namespace kolvex
