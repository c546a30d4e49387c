#pragma once
// Turns the drag gestures on one screen element into three events other code subscribes to
// (the garage camera orbits the car with them).

#include "engine/component.h"
#include "engine/event.h"
#include "engine/ui/event_data.h"
#include "engine/ui/event_handlers.h"

namespace kolvex {

class DragReceiver : public engine::Component,
                     public engine::BeginDragHandler,
                     public engine::DragHandler,
                     public engine::EndDragHandler {
 public:
  // Subscribe to get the events; dropping the subscription unsubscribes.
  engine::Event<> OnBeginDragCallback;
  engine::Event<engine::PointerEventData&> OnDragCallback;
  engine::Event<> OnEndDragCallback;

  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;
};

}  // namespace kolvex
