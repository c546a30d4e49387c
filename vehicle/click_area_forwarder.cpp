/*
 * Fits a touch area to a neighbouring rectangle and repeats its pointer events on a button. BindTo
 * connects a trigger to the four handlers, which all go through Forward. The target is looked up
 * at each event, so the button can be changed without binding again. Boundaries must be set before
 * Resize, which reads them only when called.
 */
#include "vehicle/click_area_forwarder.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/rect_transform.h"

namespace kolvex {

using engine::EventTriggerType;
using engine::PointerEventData;
using engine::RectTransform;

RectTransform* ClickAreaForwarder::area() const { return RectTransform::Of(gameObject()); }

// The right boundary wins if both are set, so whoever switches to the left one must clear it. With
// neither set the area keeps its size.
void ClickAreaForwarder::Resize() {
  RectTransform* self = area();
  if (!self) return;
  if (RectTransform* right = rightBoundary.get()) {
    self->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, right->rect().width);
    return;
  }
  if (RectTransform* left = leftBoundary.get()) {
    float scale = 1.0f;
    if (engine::Canvas* c = canvas.get()) {
      scale = c->scaleFactor();
    } else {
      engine::Log::Warning("Click area '{}' has no canvas; using a scale factor of 1", name());
    }
    const float leftWidth = left->rect().width;
    // Its right edge in screen units: the boundary's position is its pivot (the centre).
    engine::Vector3 p = self->position();
    // The half width is in canvas units and the position in screen units, hence the scale: a width
    // of 300 at scale 0.5 puts the edge 75 to the right of the boundary's position.
    p.x = left->position().x + scale * leftWidth * 0.5f;
    self->SetPosition(p);
    // The size is in canvas units, so no scale here: 1920 / 2 - 300 = 660.
    self->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal,
                                    referenceWidth * 0.5f - leftWidth);
  }
}

namespace {
void Forward(engine::GameObject* target, const PointerEventData& from, EventTriggerType type) {
  if (!target) return;
  // A new event for the button, at the same pointer and place.
  PointerEventData data;
  // Only these four fields are carried over; the rest keep the defaults of a new event.
  data.pointerId = from.pointerId;
  data.position = from.position;
  data.delta = from.delta;
  data.pressPosition = from.pressPosition;
  engine::ExecuteEvents::Execute(*target, data, type);
}
}  // namespace

void ClickAreaForwarder::OnDown(PointerEventData& data) {
  Forward(button.get(), data, EventTriggerType::PointerDown);
}

void ClickAreaForwarder::OnUp(PointerEventData& data) {
  Forward(button.get(), data, EventTriggerType::PointerUp);
}

void ClickAreaForwarder::OnPointerEnter(PointerEventData& data) {
  Forward(button.get(), data, EventTriggerType::PointerEnter);
}

void ClickAreaForwarder::OnPointerExit(PointerEventData& data) {
  Forward(button.get(), data, EventTriggerType::PointerExit);
}

void ClickAreaForwarder::BindTo(engine::EventTrigger& trigger) {
  trigger.AddListener(EventTriggerType::PointerDown, *this,
                      [this](PointerEventData& d) { OnDown(d); });
  trigger.AddListener(EventTriggerType::PointerUp, *this, [this](PointerEventData& d) { OnUp(d); });
  trigger.AddListener(EventTriggerType::PointerEnter, *this,
                      [this](PointerEventData& d) { OnPointerEnter(d); });
  trigger.AddListener(EventTriggerType::PointerExit, *this,
                      [this](PointerEventData& d) { OnPointerExit(d); });
}

}  // namespace kolvex
