/*
 * Turns the element's rect transform a little each frame, by speed times frame time, so the spin
 * rate does not depend on the frame rate.
 */
#include "vehicle/presentation/image_rotation.h"

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/time.h"
#include "engine/ui/rect_transform.h"

namespace kolvex {

void ImageRotation::Awake() { rect_ = engine::Ref<engine::RectTransform>(engine::RectTransform::Of(gameObject())); }

void ImageRotation::Update() {
  if (engine::RectTransform* r = rect_.get()) {
    r->Rotate(engine::Vector3(0.0f, 0.0f, rotateSpeed * engine::Time::deltaTime()));
  }
}

}  // namespace kolvex
