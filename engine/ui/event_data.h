#pragma once
// What the UI event system tells a handler: the pointer's id, where it is and how far it moved,
// where it went down, which objects it is over, pressing and dragging, and click counting.
// Handlers may mark an event as used.

#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class GameObject;

struct RaycastResult {
  Ref<GameObject> gameObject;
  Vector2 screenPosition{0.0f};
  // Order of the hit among all hits (0: topmost).
  int index = 0;
  bool isValid() const { return static_cast<bool>(gameObject); }
};

class PointerEventData {
 public:
  // Touches 0, 1, ...; the mouse is Input::kMousePointer.
  int pointerId = 0;
  Vector2 position{0.0f};
  // Movement since the last event of this pointer.
  Vector2 delta{0.0f};
  Vector2 pressPosition{0.0f};

  // The object under the pointer that received pointer-enter, and every object it is over
  // (the hit object and its ancestors).
  Ref<GameObject> pointerEnter;
  std::vector<Ref<GameObject>> hovered;
  // The object that received pointer-down (or would handle the click), the object hit when it
  // went down, and the click and drag receivers.
  Ref<GameObject> pointerPress;
  Ref<GameObject> rawPointerPress;
  Ref<GameObject> lastPress;
  Ref<GameObject> pointerClick;
  Ref<GameObject> pointerDrag;

  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;

  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;
  int clickCount = 0;
  float clickTime = 0;  // real time of the last click
  // Scroll wheel movement (scroll events only).
  Vector2 scrollDelta{0.0f};

  bool used() const { return used_; }
  void Use() { used_ = true; }
  void Reset() { used_ = false; }

  bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }

 private:
  bool used_ = false;
};

}  // namespace engine
