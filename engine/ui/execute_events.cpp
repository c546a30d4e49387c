/*
 * Finds which components act on an event and calls them. A component is eligible when it is active
 * and enabled, its type implements the event's interface (a bit in a per-type mask) and the
 * instance agrees through HandlesEventType. ExecuteHierarchy walks up the parents with
 * GetEventHandler, which uses CanHandle, then hands the object found to Execute. Execute gathers
 * the eligible components first and calls them afterwards through Dispatch, counting each call in
 * g_dispatches.
 */
#include "engine/ui/execute_events.h"

#include <exception>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"

namespace engine {

namespace {

// Component and the handler interfaces are separate bases of a concrete component, so reaching H
// from a Component takes a dynamic_cast across the object; a static_cast would not compile between
// them. A component without H is left alone and gives false.
template <class H, class F>
bool CallAs(Component& c, F&& f) {
  auto* h = dynamic_cast<H*>(&c);
  if (!h) return false;
  f(*h);
  return true;
}

// Calls the handler of `type` on c (already known to be eligible); false when c lacks it.
bool Dispatch(Component& c, PointerEventData& d, EventTriggerType type) {
  // An event type needs a case both here and in ImplementsInterface. Missing there, its mask bit
  // stays 0 and no component is ever eligible; missing here, eligible components are gathered and
  // counted but not called. There is no default label, so a compiler that warns about unhandled
  // enumerators can point out the gap.
  switch (type) {
    case EventTriggerType::PointerEnter:
      return CallAs<PointerEnterHandler>(c, [&](auto& h) { h.OnPointerEnter(d); });
    case EventTriggerType::PointerExit:
      return CallAs<PointerExitHandler>(c, [&](auto& h) { h.OnPointerExit(d); });
    case EventTriggerType::PointerDown:
      return CallAs<PointerDownHandler>(c, [&](auto& h) { h.OnPointerDown(d); });
    case EventTriggerType::PointerUp:
      return CallAs<PointerUpHandler>(c, [&](auto& h) { h.OnPointerUp(d); });
    case EventTriggerType::PointerClick:
      return CallAs<PointerClickHandler>(c, [&](auto& h) { h.OnPointerClick(d); });
    case EventTriggerType::Drag:
      return CallAs<DragHandler>(c, [&](auto& h) { h.OnDrag(d); });
    case EventTriggerType::Drop:
      return CallAs<DropHandler>(c, [&](auto& h) { h.OnDrop(d); });
    case EventTriggerType::Scroll:
      return CallAs<ScrollHandler>(c, [&](auto& h) { h.OnScroll(d); });
    case EventTriggerType::Select:
      return CallAs<SelectHandler>(c, [&](auto& h) { h.OnSelect(d); });
    case EventTriggerType::Deselect:
      return CallAs<DeselectHandler>(c, [&](auto& h) { h.OnDeselect(d); });
    case EventTriggerType::InitializePotentialDrag:
      return CallAs<InitializePotentialDragHandler>(c, [&](auto& h) { h.OnInitializePotentialDrag(d); });
    case EventTriggerType::BeginDrag:
      return CallAs<BeginDragHandler>(c, [&](auto& h) { h.OnBeginDrag(d); });
    case EventTriggerType::EndDrag:
      return CallAs<EndDragHandler>(c, [&](auto& h) { h.OnEndDrag(d); });
    case EventTriggerType::Submit:
      return CallAs<SubmitHandler>(c, [&](auto& h) { h.OnSubmit(d); });
  }
  return false;
}

// Whether c's type implements the handler interface of `type` (whatever HandlesEventType says).
bool ImplementsInterface(const Component& c, EventTriggerType type) {
  switch (type) {
    case EventTriggerType::PointerEnter: return dynamic_cast<const PointerEnterHandler*>(&c);
    case EventTriggerType::PointerExit: return dynamic_cast<const PointerExitHandler*>(&c);
    case EventTriggerType::PointerDown: return dynamic_cast<const PointerDownHandler*>(&c);
    case EventTriggerType::PointerUp: return dynamic_cast<const PointerUpHandler*>(&c);
    case EventTriggerType::PointerClick: return dynamic_cast<const PointerClickHandler*>(&c);
    case EventTriggerType::Drag: return dynamic_cast<const DragHandler*>(&c);
    case EventTriggerType::Drop: return dynamic_cast<const DropHandler*>(&c);
    case EventTriggerType::Scroll: return dynamic_cast<const ScrollHandler*>(&c);
    case EventTriggerType::Select: return dynamic_cast<const SelectHandler*>(&c);
    case EventTriggerType::Deselect: return dynamic_cast<const DeselectHandler*>(&c);
    case EventTriggerType::InitializePotentialDrag:
      return dynamic_cast<const InitializePotentialDragHandler*>(&c);
    case EventTriggerType::BeginDrag: return dynamic_cast<const BeginDragHandler*>(&c);
    case EventTriggerType::EndDrag: return dynamic_cast<const EndDragHandler*>(&c);
    case EventTriggerType::Submit: return dynamic_cast<const SubmitHandler*>(&c);
  }
  return false;
}

// The handler interfaces a component's type implements, one bit per event type. Worked out once
// per type (a type's bases never change) and kept per thread: each event asks every component
// of the objects it passes, and the casts that find out cost far more than this lookup.
uint32_t InterfaceMask(const Component& c) {
  // Being thread_local, the map needs no lock; each thread fills its own copy.
  thread_local std::unordered_map<const std::type_info*, uint32_t> masks;
  // typeid on a reference to a polymorphic object gives the most derived type, so two subclasses
  // of one component get separate entries.
  const std::type_info* type = &typeid(c);
  if (auto it = masks.find(type); it != masks.end()) return it->second;
  uint32_t mask = 0;
  // A type outside the EventSystemHandler family keeps mask 0 and is cached too, so plain
  // components cost one lookup from then on. Implements also relies on this test: a set bit proves
  // that its reference cast to EventSystemHandler can't throw.
  if (dynamic_cast<const EventSystemHandler*>(&c)) {
    for (int t = 0; t < kEventTriggerTypeCount; ++t) {
      // Bit t stands for the enumerator of value t: a type whose only interfaces are those of
      // values 2 and 3 gets 4 | 8 = 12. The 32-bit mask has room for values 0 to 31.
      if (ImplementsInterface(c, static_cast<EventTriggerType>(t))) mask |= 1u << t;
    }
  }
  masks.emplace(type, mask);
  return mask;
}

bool Implements(const Component& c, EventTriggerType type) {
  // The cheap per-type test comes first, so the cast and the virtual call below run only for
  // components that have the interface.
  if (!(InterfaceMask(c) & (1u << static_cast<int>(type)))) return false;
  // Only the instance knows which of its handlers act (EventTrigger lists its entries).
  return dynamic_cast<const EventSystemHandler&>(c).HandlesEventType(type);
}

// A plain integer without synchronisation, so events must be sent from one thread for the count to
// hold.
uint64_t g_dispatches = 0;

}  // namespace

uint64_t ExecuteEvents::dispatchCount() { return g_dispatches; }

bool ExecuteEvents::Handles(Component& component, EventTriggerType type) {
  return component.isActiveAndEnabled() && Implements(component, type);
}

// Applies the same conditions as Execute but calls nothing and stops at the first match. An
// inactive object answers false, which lets GetEventHandler carry on to its parent.
bool ExecuteEvents::CanHandle(const GameObject& target, EventTriggerType type) {
  if (target.isDestroyed() || !target.activeInHierarchy()) return false;
  for (const auto& c : target.components()) {
    if (c->isActiveAndEnabled() && Implements(*c, type)) return true;
  }
  return false;
}

bool ExecuteEvents::Execute(GameObject& target, PointerEventData& data, EventTriggerType type) {
  if (target.isDestroyed() || !target.activeInHierarchy()) return false;
  // Handlers may add or remove components: call through a snapshot of live references.
  std::vector<Ref<Component>> handlers;
  for (const auto& c : target.components()) {
    if (c->isActiveAndEnabled() && Implements(*c, type)) handlers.emplace_back(c.get());
  }
  bool handled = false;
  for (const Ref<Component>& r : handlers) {
    Component* c = r.get();
    // Checked again because an earlier handler in this loop may have destroyed, disabled or
    // deactivated this component since the snapshot was taken.
    if (!c || !c->isActiveAndEnabled()) continue;
    // Counted before the call, so a handler that throws is counted as well.
    ++g_dispatches;
    try {
      // Dispatch stands on the left of || on purpose: with the operands swapped, the first success
      // would short-circuit and the remaining handlers would not be called.
      handled = Dispatch(*c, data, type) || handled;
    } catch (const std::exception& e) {
      // A handler that threw was still reached, so the event counts as handled.
      handled = true;
      Log::Error("Exception in a UI event handler of '{}': {}", target.name(), e.what());
    }
  }
  return handled;
}

// The walk starts at target itself. With a label inside a button where only the button handles
// PointerClick, a hit on the label returns the button. A null target skips the loop and gives
// nullptr.
GameObject* ExecuteEvents::GetEventHandler(GameObject* target, EventTriggerType type) {
  for (GameObject* o = target; o; o = o->parent()) {
    if (CanHandle(*o, type)) return o;
  }
  return nullptr;
}

GameObject* ExecuteEvents::ExecuteHierarchy(GameObject* target, PointerEventData& data,
                                            EventTriggerType type) {
  GameObject* handler = GetEventHandler(target, type);
  // Execute's result is not used: the object returned is the one chosen before the call, even if
  // its handlers have since disabled themselves. Only that object receives the event; its parents
  // don't.
  if (handler) Execute(*handler, data, type);
  return handler;
}

}  // namespace engine
