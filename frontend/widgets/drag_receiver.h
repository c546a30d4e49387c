#pragma once
// Turns the drag gestures on one screen element into the three events of `DragSource` that other
// code subscribes to (the showroom camera orbits the car with them).

#include "engine/ui/event_data.h"
#include "engine/ui/event_handlers.h"
#include "vehicle/presentation/drag_source.h"

namespace kolvex {

class DragReceiver : public DragSource,
                     public engine::BeginDragHandler,
                     public engine::DragHandler,
                     public engine::EndDragHandler {
 public:
  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;
};

}  // namespace kolvex
