/*
 * Passes each drag callback on to its event when that has subscribers; only the move event carries
 * the pointer data, begin and end drop it.
 */
#include "frontend/widgets/drag_receiver.h"

namespace kolvex {

void DragReceiver::OnBeginDrag(engine::PointerEventData& /*data*/) {
  if (OnBeginDragCallback.subscriberCount() > 0) OnBeginDragCallback.Raise();
}

void DragReceiver::OnDrag(engine::PointerEventData& data) {
  if (OnDragCallback.subscriberCount() > 0) OnDragCallback.Raise(data);
}

void DragReceiver::OnEndDrag(engine::PointerEventData& /*data*/) {
  if (OnEndDragCallback.subscriberCount() > 0) OnEndDragCallback.Raise();
}

}  // namespace kolvex
