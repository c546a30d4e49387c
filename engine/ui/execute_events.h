#pragma once
// Sending UI events to objects: to the handlers on one object, or to the first object up the
// hierarchy that handles the event (as the event system does with a pointer's hit). Components
// that forward events (a touch area passing its touches to a button) send them the same way.

#include <cstdint>

#include "engine/ui/event_data.h"
#include "engine/ui/event_handlers.h"

namespace engine {

class GameObject;
class Component;

class ExecuteEvents {
 public:
  ExecuteEvents() = delete;

  // Calls every enabled handler of that event on the object; true when one was called. What a
  // handler throws is logged; the other handlers still run.
  static bool Execute(GameObject& target, PointerEventData& data, EventTriggerType type);
  static bool Execute(GameObject* target, PointerEventData& data, EventTriggerType type) {
    return target && Execute(*target, data, type);
  }
  // Sends to the first object from target up its parents that handles the event; that object,
  // or nullptr.
  static GameObject* ExecuteHierarchy(GameObject* target, PointerEventData& data,
                                      EventTriggerType type);
  // The first object from target up its parents that handles the event.
  static GameObject* GetEventHandler(GameObject* target, EventTriggerType type);
  static bool CanHandle(const GameObject& target, EventTriggerType type);
  // Whether one component handles an event (implements it and is enabled on an active object).
  static bool Handles(Component& component, EventTriggerType type);
  // How many times a handler has been called (main thread); a change means the UI may have
  // changed.
  static uint64_t dispatchCount();
};

}  // namespace engine
