#include "frontend/widgets/rd_toggle.h"

#include "engine/ui/rect_transform.h"

namespace kolvex {

void RDToggle::SetValue(bool value) {
  isOn = value;
  if (value) return;
  if (engine::RectTransform* knob = image.get()) {
    knob->SetAnchoredPositionX(knob->anchoredPosition().x + xOffset);
  }
}

void RDToggle::OnClick() {
  isOn = !isOn;
  if (engine::RectTransform* knob = image.get()) {
    // A tap while the knob still slides lands it first, so quick taps never push it off its
    // track.
    slide_.Kill(true);
    slide_ = engine::Tweens::AnchorPosX(*knob, isOn ? -xOffset : xOffset, animationDuration)
                 .SetRelative()
                 .SetEase(engine::Ease::InQuad);
  }
  if (OnValueChanged.subscriberCount() > 0) OnValueChanged.Raise(isOn);
}

}  // namespace kolvex
