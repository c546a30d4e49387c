/*
 * Registers graphics, canvas groups and rect masks with the event system while they are enabled,
 * and works out the colours and sizes graphics are drawn with. A drawn colour is built in two
 * steps: tintedColor combines the graphic's own factors, then drawnColor multiplies in the alpha
 * that GroupStateOf collects on a walk up the parents. That walk is repeated on each call and
 * nothing is cached, so changes to a group show at once.
 */
#include "engine/ui/graphic.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void Graphic::OnEnable() { EventSystem::Get().Register(gameObject(), this); }

void Graphic::OnDisable() {
  // Find may give null, unlike Get, which returns a reference; with no event system there is
  // nothing to unregister from.
  if (EventSystem* es = EventSystem::Find()) es->Unregister(gameObject(), this);
}

void CanvasGroup::OnEnable() { EventSystem::Get().Register(gameObject(), this); }

void CanvasGroup::OnDisable() {
  if (EventSystem* es = EventSystem::Find()) es->Unregister(gameObject(), this);
}

void RectMask2D::OnEnable() { EventSystem::Get().Register(gameObject(), this); }

void RectMask2D::OnDisable() {
  if (EventSystem* es = EventSystem::Find()) es->Unregister(gameObject(), this);
}

Canvas* Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

RectTransform* Graphic::rectTransform() const { return dynamic_cast<RectTransform*>(&transform()); }

float Graphic::groupAlpha() const { return GroupStateOf(gameObject()).alpha; }

Color Graphic::tintedColor() const {
  if (material) {
    // The property id is looked up once and shared by all graphics.
    static const int faceColor = Shader::PropertyToID(kFaceColor);
    if (material->HasProperty(faceColor)) return color_ * material->GetColor(faceColor) * tint_;
  }
  return color_ * tint_;
}

Color Graphic::drawnColor() const {
  Color c = tintedColor();
  c.a *= groupAlpha();
  return c;
}

void Image::SetFillAmount(float amount) {
  // NaN is rejected before clamping, because comparisons with it are false and it could slip
  // through a clamp.
  if (std::isnan(amount)) return;
  fillAmount_ = Clamp01(amount);
}

void Image::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!rt || !sprite_) return;
  const Vector2 size = sprite_->size();
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, size.x);
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, size.y);
}

void RawImage::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!rt || !texture_) return;
  // Sized to the part of the texture shown: a 512-pixel-wide texture with uvRect.width 0.5 gives a
  // width of 256.
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal,
                                static_cast<float>(texture_->width()) * uvRect.width);
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                static_cast<float>(texture_->height()) * uvRect.height);
}

// ---------------------------------------------------------------------------------------------

void CanvasGroup::SetAlpha(float a) {
  if (std::isnan(a)) return;
  alpha_ = Clamp01(a);
}

Rect RectMask2D::screenRect() const {
  auto* rt = dynamic_cast<RectTransform*>(&transform());
  return rt ? rt->worldRect() : Rect();
}

GroupState GroupStateOf(const GameObject& object) {
  GroupState s;
  for (const GameObject* o = &object; o; o = o->parent()) {
    const CanvasGroup* g = o->GetComponent<CanvasGroup>();
    // A disabled group is skipped entirely, including its ignoreParentGroups.
    if (!g || !g->isActiveAndEnabled()) continue;
    // Alphas multiply, so two nested groups at 0.5 give 0.25, while a single group with a flag off
    // turns that flag off for everything below it.
    s.alpha *= g->alpha();
    s.interactable = s.interactable && g->interactable;
    s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
    // Tested after the group's own values are applied: it still counts itself and shuts out only
    // the groups above.
    if (g->ignoreParentGroups) break;
  }
  return s;
}

}  // namespace engine
