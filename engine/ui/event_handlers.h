#pragma once
// The UI events a component can receive, one interface each. A component implements the ones it
// handles (class Knob : public Component, public DragHandler { ... }); the event system finds
// them on the objects it hits. Only enabled components of active objects receive events.

#include <cstdint>

namespace engine {

class PointerEventData;

enum class EventTriggerType : uint8_t {
  PointerEnter,
  PointerExit,
  PointerDown,
  PointerUp,
  PointerClick,
  Drag,
  Drop,
  Scroll,
  Select,
  Deselect,
  InitializePotentialDrag,
  BeginDrag,
  EndDrag,
  Submit,
};
inline constexpr int kEventTriggerTypeCount = 14;

class EventSystemHandler {
 public:
  virtual ~EventSystemHandler() = default;
  // A component that implements many handlers but acts on a few (EventTrigger) says which, so
  // the others pass on to its parents as if it did not implement them.
  virtual bool HandlesEventType(EventTriggerType /*type*/) const { return true; }
};

class PointerEnterHandler : public virtual EventSystemHandler {
 public:
  virtual void OnPointerEnter(PointerEventData& data) = 0;
};
class PointerExitHandler : public virtual EventSystemHandler {
 public:
  virtual void OnPointerExit(PointerEventData& data) = 0;
};
class PointerDownHandler : public virtual EventSystemHandler {
 public:
  virtual void OnPointerDown(PointerEventData& data) = 0;
};
class PointerUpHandler : public virtual EventSystemHandler {
 public:
  virtual void OnPointerUp(PointerEventData& data) = 0;
};
class PointerClickHandler : public virtual EventSystemHandler {
 public:
  virtual void OnPointerClick(PointerEventData& data) = 0;
};
class InitializePotentialDragHandler : public virtual EventSystemHandler {
 public:
  virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
class BeginDragHandler : public virtual EventSystemHandler {
 public:
  virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class DragHandler : public virtual EventSystemHandler {
 public:
  virtual void OnDrag(PointerEventData& data) = 0;
};
class EndDragHandler : public virtual EventSystemHandler {
 public:
  virtual void OnEndDrag(PointerEventData& data) = 0;
};
class DropHandler : public virtual EventSystemHandler {
 public:
  virtual void OnDrop(PointerEventData& data) = 0;
};
class ScrollHandler : public virtual EventSystemHandler {
 public:
  virtual void OnScroll(PointerEventData& data) = 0;
};
class SelectHandler : public virtual EventSystemHandler {
 public:
  virtual void OnSelect(PointerEventData& data) = 0;
};
class DeselectHandler : public virtual EventSystemHandler {
 public:
  virtual void OnDeselect(PointerEventData& data) = 0;
};
class SubmitHandler : public virtual EventSystemHandler {
 public:
  virtual void OnSubmit(PointerEventData& data) = 0;
};

}  // namespace engine
