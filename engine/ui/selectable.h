#pragma once
// Widgets the player acts on. A Selectable can be interactable or not (also through the canvas
// groups above it), has a state (normal, highlighted while a pointer is over it, pressed, selected,
// disabled) and tints its target graphic with the colour of that state.
//
// Button raises onClick when clicked (pointer down and up over it) while interactable.

#include "engine/color.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/listeners.h"

namespace engine {

class Graphic;

struct ColorBlock {
  Color normalColor = Color::white;
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color selectedColor{0.96f, 0.96f, 0.96f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1.0f;
};

class Selectable : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public SelectHandler,
                   public DeselectHandler {
 public:
  enum class Transition { None, ColorTint };
  enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

  bool interactable() const { return interactable_; }
  void SetInteractable(bool value);
  // Interactable, and no canvas group above switches interaction off.
  bool IsInteractable() const;

  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  // The graphic tinted by the state (the image on the same object when none is set).
  Ref<Graphic> targetGraphic;

  State currentState() const;
  bool isPointerInside() const { return pointerInside_; }
  bool isPointerDown() const { return pointerDown_; }

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnPointerEnter(PointerEventData& data) override;
  void OnPointerExit(PointerEventData& data) override;
  void OnSelect(PointerEventData& data) override;
  void OnDeselect(PointerEventData& data) override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  void ApplyState();

 private:
  bool interactable_ = true;
  bool pointerInside_ = false;
  bool pointerDown_ = false;
  bool selected_ = false;
};

class Button : public Selectable, public PointerClickHandler, public SubmitHandler {
 public:
  Listeners<> onClick;

  // As a click by the player (only while interactable).
  void Press();

  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit(PointerEventData& data) override;
};

}  // namespace engine
