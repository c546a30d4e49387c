/*
 * Keeps a canvas's pixels-per-unit scale and, for a root canvas in screen space, lays its
 * RectTransform out over the screen. The setters store a setting, drop the remembered screen size
 * and call UpdateLayout, which otherwise skips the work while that size is unchanged. Enabling
 * registers the canvas with the event system, whose list ForceUpdateCanvases walks.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/screen.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void Canvas::SetRenderMode(RenderMode mode) {
  renderMode_ = mode;
  // No screen is -1 wide, so this defeats UpdateLayout's unchanged-size check; without it the new
  // mode would wait for the next resize.
  laidOutWidth_ = -1;
  UpdateLayout();
}

void Canvas::SetScaleMode(ScaleMode mode) {
  scaleMode_ = mode;
  laidOutWidth_ = -1;
  UpdateLayout();
}

void Canvas::SetReferenceResolution(Vector2 resolution) {
  // The negated test refuses NaN along with zero and negatives; both sides are divisors in
  // UpdateLayout.
  if (!(resolution.x > 0 && resolution.y > 0)) {
    Log::Warning("Canvas '{}': reference resolution {}x{} refused", name(), resolution.x,
                 resolution.y);
    return;
  }
  referenceResolution_ = resolution;
  laidOutWidth_ = -1;
  UpdateLayout();
}

void Canvas::SetMatchWidthOrHeight(float match) {
  if (!std::isfinite(match)) return;
  match_ = Clamp01(match);
  laidOutWidth_ = -1;
  UpdateLayout();
}

void Canvas::SetScaleFactor(float factor) {
  if (!(factor > 0) || !std::isfinite(factor)) return;
  constantScale_ = factor;
  laidOutWidth_ = -1;
  UpdateLayout();
}

bool Canvas::isRootCanvas() const {
  const GameObject* p = gameObject().parent();
  return !p || !p->GetComponentInParent<Canvas>();
}

Canvas& Canvas::rootCanvas() {
  Canvas* root = this;
  // Goes on past the first canvas found, so the outermost ancestor wins.
  for (GameObject* p = gameObject().parent(); p; p = p->parent()) {
    if (Canvas* c = p->GetComponent<Canvas>()) root = c;
  }
  return *root;
}

RectTransform& Canvas::rectTransform() const {
  auto* rt = dynamic_cast<RectTransform*>(&transform());
  if (!rt) throw NullReferenceError("a Canvas needs an object made with a RectTransform");
  return *rt;
}

void Canvas::UpdateLayout() {
  if (!isRootCanvas()) {
    scaleFactor_ = rootCanvas().scaleFactor();
    return;
  }
  if (renderMode_ == RenderMode::WorldSpace) {
    // Posed in the world by its own transform: one canvas unit is one unit of that transform.
    scaleFactor_ = 1.0f;
    return;
  }
  const int w = Screen::width();
  const int h = Screen::height();
  if (w == laidOutWidth_ && h == laidOutHeight_) return;
  if (scaleMode_ == ScaleMode::ConstantPixelSize) {
    scaleFactor_ = constantScale_;
  } else {
    // Blend width and height matching in log space, so halving one and doubling the other
    // gives the same scale as neither.
    const float logW = std::log2(static_cast<float>(w) / referenceResolution_.x);
    const float logH = std::log2(static_cast<float>(h) / referenceResolution_.y);
    // With match 0.5 and a 1920x1080 reference, a 960x2160 screen gives logs of -1 and 1, which
    // blend to 0, a scale of 1.
    scaleFactor_ = std::exp2(logW + (logH - logW) * match_);
  }
  // Recorded before the RectTransform check, so a missing one is logged once per layout rather
  // than on every call.
  laidOutWidth_ = w;
  laidOutHeight_ = h;
  auto* rt = dynamic_cast<RectTransform*>(&transform());
  if (!rt) {
    Log::Error("Canvas '{}' is on an object without a RectTransform", name());
    return;
  }
  rt->SetRootLayout(Vector2(static_cast<float>(w), static_cast<float>(h)), scaleFactor_);
}

void Canvas::ForceUpdateCanvases() {
  EventSystem* es = EventSystem::Find();
  if (!es) return;
  // Canvas sizes are settled before the layout groups are rebuilt.
  for (Canvas* c : es->canvases()) c->UpdateLayout();
  RebuildLayouts();
}

void Canvas::Awake() { UpdateLayout(); }

void Canvas::OnEnable() {
  laidOutWidth_ = -1;
  UpdateLayout();
  EventSystem::Get().RegisterCanvas(*this);
}

void Canvas::OnDisable() {
  if (EventSystem* es = EventSystem::Find()) es->UnregisterCanvas(*this);
}

}  // namespace engine
