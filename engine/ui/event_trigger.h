/*
 * Keeps one listener list per event type in an array indexed by the enum's value; each handler
 * override only passes its event data to the list of its own type. The class implements the
 * handler interfaces whether or not anyone listens, so its type alone can't tell a sender which
 * events it acts on. HandlesEventType answers that from the current listener counts, so a first
 * listener added through On or AddListener is enough to make the trigger take that event.
 */
#pragma once
// Binds handlers to an object's UI events, as a layout binds a component's methods to a widget's
// pointer events (a driving button's OnDown/OnUp/OnPointerEnter/OnPointerExit). The trigger
// takes only the events that have listeners; the others pass on to its parents.

#include <array>

#include "engine/component.h"
#include "engine/ui/event_data.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/listeners.h"

namespace engine {

class EventTrigger : public Component,
                     public PointerEnterHandler,
                     public PointerExitHandler,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler,
                     public InitializePotentialDragHandler,
                     public BeginDragHandler,
                     public DragHandler,
                     public EndDragHandler,
                     public DropHandler,
                     public ScrollHandler,
                     public SelectHandler,
                     public DeselectHandler,
                     public SubmitHandler {
 public:
  // The reference points into this component's own array, so it must not outlive the trigger. The
  // index is not range-checked: type has to be a real enumerator, below kEventTriggerTypeCount.
  Listeners<PointerEventData&>& On(EventTriggerType type) {
    return entries_[static_cast<size_t>(type)];
  }
  void AddListener(EventTriggerType type, std::function<void(PointerEventData&)> fn) {
    On(type).AddListener(std::move(fn));
  }
  // Skipped once the owner is destroyed.
  void AddListener(EventTriggerType type, const Object& owner,
                   std::function<void(PointerEventData&)> fn) {
    On(type).AddListener(owner, std::move(fn));
  }

  // Read afresh for each event, because the answer changes as listeners come and go. With
  // listeners for PointerDown only, a click sent up the hierarchy skips this component and may
  // reach a parent.
  bool HandlesEventType(EventTriggerType type) const override {
    return entries_[static_cast<size_t>(type)].listenerCount() > 0;
  }

  void OnPointerEnter(PointerEventData& d) override { Fire(EventTriggerType::PointerEnter, d); }
  void OnPointerExit(PointerEventData& d) override { Fire(EventTriggerType::PointerExit, d); }
  void OnPointerDown(PointerEventData& d) override { Fire(EventTriggerType::PointerDown, d); }
  void OnPointerUp(PointerEventData& d) override { Fire(EventTriggerType::PointerUp, d); }
  void OnPointerClick(PointerEventData& d) override { Fire(EventTriggerType::PointerClick, d); }
  void OnInitializePotentialDrag(PointerEventData& d) override {
    Fire(EventTriggerType::InitializePotentialDrag, d);
  }
  void OnBeginDrag(PointerEventData& d) override { Fire(EventTriggerType::BeginDrag, d); }
  void OnDrag(PointerEventData& d) override { Fire(EventTriggerType::Drag, d); }
  void OnEndDrag(PointerEventData& d) override { Fire(EventTriggerType::EndDrag, d); }
  void OnDrop(PointerEventData& d) override { Fire(EventTriggerType::Drop, d); }
  void OnScroll(PointerEventData& d) override { Fire(EventTriggerType::Scroll, d); }
  void OnSelect(PointerEventData& d) override { Fire(EventTriggerType::Select, d); }
  void OnDeselect(PointerEventData& d) override { Fire(EventTriggerType::Deselect, d); }
  void OnSubmit(PointerEventData& d) override { Fire(EventTriggerType::Submit, d); }

 private:
  void Fire(EventTriggerType type, PointerEventData& d) { On(type).Invoke(d); }
  // Indexed by the enumerator's value, which must therefore run from 0 to kEventTriggerTypeCount -
  // 1 without exceeding it.
  std::array<Listeners<PointerEventData&>, kEventTriggerTypeCount> entries_;
};

}  // namespace engine
