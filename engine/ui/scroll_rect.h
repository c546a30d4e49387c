#pragma once
// A scroll view: dragging inside it moves its `content` across its `viewport` (the view itself
// when none is set), horizontally and/or vertically. Clamped movement keeps the content covering
// the viewport; elastic movement lets it overshoot while dragged and springs back after;
// unrestricted movement does neither. With inertia the content keeps moving after a drag,
// slowing by `decelerationRate` per second.
//
// The normalised position is 0..1 along each axis: 0 shows the content's left (bottom) edge, 1
// its right (top) edge.

#include "engine/math.h"
#include "engine/object.h"
#include "engine/rect.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/listeners.h"
#include "engine/component.h"

namespace engine {

class RectTransform;

class ScrollRect : public Component,
                   public InitializePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1.0f;
  Listeners<Vector2> onValueChanged;

  Vector2 velocity() const { return velocity_; }
  void SetVelocity(Vector2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = Vector2(0.0f); }
  bool dragging() const { return dragging_; }

  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 p);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float v);
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float v);

  // The content's and the viewport's rectangles in the viewport's local space.
  Rect contentBounds() const;
  Rect viewBounds() const;

  void OnInitializePotentialDrag(PointerEventData& data) override;
  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
  void OnScroll(PointerEventData& data) override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  RectTransform* viewRect() const;
  // How far the content lies outside what clamping allows, after moving it by delta.
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 position);
  // Pointer position in the viewport's local space.
  bool LocalPoint(Vector2 screen, Vector2& local) const;

  Vector2 velocity_{0.0f};
  bool dragging_ = false;
  Vector2 pointerStartLocal_{0.0f};
  Vector2 contentStartPosition_{0.0f};
  Vector2 prevPosition_{0.0f};
  Vector2 lastReported_{-1.0f};
};

}  // namespace engine
