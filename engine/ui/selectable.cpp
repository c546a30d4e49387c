/*
 * Tracks pointer, press and selection flags from UI events and turns them into a single state,
 * whose colour tints the target graphic. The event handlers change one flag and call ApplyState,
 * which works the state out afresh, so no state is stored that could disagree with the flags.
 * Button sends both clicks and submits through Press.
 */
#include "engine/ui/selectable.h"

#include "engine/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_data.h"
#include "engine/ui/graphic.h"

namespace engine {

void Selectable::SetInteractable(bool value) {
  if (interactable_ == value) return;
  interactable_ = value;
  // A press cannot outlive the switch-off; otherwise the widget would look pressed when switched
  // on again.
  if (!value) pointerDown_ = false;
  ApplyState();
}

bool Selectable::IsInteractable() const {
  return interactable_ && GroupStateOf(gameObject()).interactable;
}

// The order of the tests is the priority: disabled beats pressed, and pressed beats the rest. A
// selected widget under the pointer shows as highlighted and returns to selected when the pointer
// leaves.
Selectable::State Selectable::currentState() const {
  if (!IsInteractable()) return State::Disabled;
  if (pointerDown_) return State::Pressed;
  if (selected_ && !pointerInside_) return State::Selected;
  if (pointerInside_) return State::Highlighted;
  return State::Normal;
}

void Selectable::ApplyState() {
  if (transition != Transition::ColorTint) return;
  Graphic* g = targetGraphic.get();
  if (!g) return;
  Color c = colors.normalColor;
  switch (currentState()) {
    case State::Normal: c = colors.normalColor; break;
    case State::Highlighted: c = colors.highlightedColor; break;
    case State::Pressed: c = colors.pressedColor; break;
    case State::Selected: c = colors.selectedColor; break;
    case State::Disabled: c = colors.disabledColor; break;
  }
  g->SetTint(c * colors.colorMultiplier);
}

void Selectable::OnPointerDown(PointerEventData& /*data*/) {
  if (!IsInteractable()) return;
  pointerDown_ = true;
  ApplyState();
}

// Unlike a press, a release is accepted while not interactable, so the flag cannot stick.
void Selectable::OnPointerUp(PointerEventData& /*data*/) {
  pointerDown_ = false;
  ApplyState();
}

void Selectable::OnPointerEnter(PointerEventData& /*data*/) {
  pointerInside_ = true;
  ApplyState();
}

void Selectable::OnPointerExit(PointerEventData& /*data*/) {
  pointerInside_ = false;
  ApplyState();
}

void Selectable::OnSelect(PointerEventData& /*data*/) {
  selected_ = true;
  ApplyState();
}

void Selectable::OnDeselect(PointerEventData& /*data*/) {
  selected_ = false;
  ApplyState();
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = Ref<Graphic>(GetComponent<Graphic>());
}

void Selectable::OnEnable() { ApplyState(); }

// Clears the flags because the matching up, exit or deselect event may not come while disabled,
// then tints once more so no pressed or hover colour remains.
void Selectable::OnDisable() {
  pointerDown_ = false;
  pointerInside_ = false;
  selected_ = false;
  ApplyState();
}

void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& /*data*/) { Press(); }

void Button::OnSubmit(PointerEventData& /*data*/) { Press(); }

}  // namespace engine
