#pragma once
// An on/off switch whose knob slides sideways and that reports the new value. The knob's place
// in the layout is the "on" place; "off" is xOffset layout units to its right.

#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/tween/tween.h"

namespace engine {
class RectTransform;
}

namespace kolvex {

class RDToggle : public engine::Component {
 public:
  float animationDuration = 0.2f;
  float xOffset = 0.0f;
  engine::Ref<engine::RectTransform> image;  // the knob

  bool isOn = false;
  engine::Event<bool> OnValueChanged;

  // Sets the value without animation (callers set it once, when the screen starts): false moves
  // the knob by +xOffset from where it stands, true moves nothing.
  void SetValue(bool value);
  // Bound to the switch's button: flips the value, slides the knob and reports the value.
  void OnClick();

 private:
  engine::Tween slide_;
};

}  // namespace kolvex
