/*
 * Takes the offset from both local positions at Start, so the gap they have then is the one kept.
 */
#include "vehicle/vivare_wing_look_at.h"

namespace kolvex {

void VivareWingLookAt::Start() {
  if (const engine::Transform* w = wheel.get()) offset = transform().localPosition() - w->localPosition();
}

void VivareWingLookAt::LateUpdate() {
  if (const engine::Transform* w = wheel.get()) transform().SetLocalPosition(w->localPosition() + offset);
}

}  // namespace kolvex
