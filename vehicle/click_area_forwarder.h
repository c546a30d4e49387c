#pragma once
// An invisible, resizable touch area that passes its pointer down, up, enter and exit on to a
// real button, so a driving button reacts to touches beside it. The area's own pointer events
// are bound to OnDown, OnUp, OnPointerEnter and OnPointerExit (BindTo does it for an
// EventTrigger on the area). One of the small UI widgets, kept beside the driving buttons, which
// make and resize it.

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui/event_data.h"

namespace engine {
class Canvas;
class EventTrigger;
class GameObject;
class RectTransform;
}  // namespace engine

namespace kolvex {

class ClickAreaForwarder : public engine::Component {
 public:
  float referenceWidth = 1920.0f;
  engine::Ref<engine::GameObject> button;
  engine::Ref<engine::Canvas> canvas;
  // One of the two is set: the area takes the right boundary's width, or runs from the left
  // boundary's right edge to the middle of a referenceWidth-wide canvas.
  engine::Ref<engine::RectTransform> rightBoundary;
  engine::Ref<engine::RectTransform> leftBoundary;

  void Resize();

  void OnDown(engine::PointerEventData& data);
  void OnUp(engine::PointerEventData& data);
  void OnPointerEnter(engine::PointerEventData& data);
  void OnPointerExit(engine::PointerEventData& data);

  // Binds the four handlers to the trigger's pointer events (as the layout does).
  void BindTo(engine::EventTrigger& trigger);

 private:
  engine::RectTransform* area() const;
};

}  // namespace kolvex
