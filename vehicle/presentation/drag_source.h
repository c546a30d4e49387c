#pragma once
// The drag gestures of one screen element as three events, for whoever follows a drag (the
// showroom camera orbits the car with them). The front end's `DragReceiver`
// (frontend/widgets/drag_receiver.h) is the element that raises them; it stands above this folder,
// so the events are declared here.

#include "engine/component.h"
#include "engine/event.h"
#include "engine/ui/event_data.h"

namespace kolvex {

class DragSource : public engine::Component {
 public:
  // Subscribe to get the events; dropping the subscription unsubscribes.
  engine::Event<> OnBeginDragCallback;
  engine::Event<engine::PointerEventData&> OnDragCallback;
  engine::Event<> OnEndDragCallback;
};

}  // namespace kolvex
