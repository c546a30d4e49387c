#pragma once
// A smooth chase camera: it follows a target's position from behind and above, turning toward
// the target's direction of travel (or its heading), each part eased by its own damping. It is
// registered as `Latest()` while it lives; nothing in the game uses it (the race films with
// `FollowCamera`), it is kept for scenes built by hand.

#include "core/component_singleton.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace kolvex {

class CameraSmoothFollow : public LightComponentSingleton<CameraSmoothFollow> {
 public:
  // ----- Editor-set.
  float distance = 10;
  float height = 5;
  float viewHeightRatio = 0.5f;
  bool lookBehind = false;
  float heightDamping = 2;
  float rotationDamping = 3;
  float horizontalDamping = 2;
  bool followVelocity = true;
  float velocityDamping = 5;
  engine::Ref<engine::Transform> target;

  // ----- Run-time.
  engine::Vector3 lastTargetPosition{0, 0, 0};
  engine::Vector3 smoothedVelocity{0, 0, 0};
  float wantedYaw = 0;
  float currentYaw = 0;
  float currentHeight = 0;
  engine::Vector3 followOffset{0, 0, 0};

  // Re-anchors the follow on `target` (its pose now, the camera's now); nothing without one.
  void Reset(engine::Transform* newTarget);

  void LateUpdate() override;
};

}  // namespace kolvex
