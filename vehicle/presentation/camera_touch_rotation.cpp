/*
 * Turns touches and mouse drags into a wanted yaw, pitch and distance, and eases the camera toward
 * them in LateUpdate. Init reads the starting pose from the transform, on Start and on each later
 * enabling, so a camera moved while disabled resumes from where it is. OnDrag can run several
 * times between frames; LateUpdate consumes what it gathered.
 */
#include "vehicle/presentation/camera_touch_rotation.h"

#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/time.h"
#include "vehicle/presentation/drag_source.h"

namespace kolvex {

float CameraTouchRotation::ClampAngle(float angle, float min, float max) {
  // One turn at most is corrected: -370 becomes -10, but -730 becomes -370 before the clamp.
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return engine::Clamp(angle, min, max);
}

void CameraTouchRotation::Start() { Init(); }

void CameraTouchRotation::OnEnable() {
  // The first enabling comes before Start, which sets up.
  if (hasStarted()) Init();
}

void CameraTouchRotation::Init() {
  engine::Transform& self = transform();
  if (!target) {
    engine::GameObject& made = engine::GameObject::Create("Cam Target");
    made.transform().SetPosition(self.position() + self.forward() * distance);
    target = &made.transform();
  }
  // The measured distance replaces the configured one, which matters just for placing a target
  // made above.
  distance = engine::Distance(self.position(), target->position());
  currentDistance = distance;
  desiredDistance = distance;
  position = self.position();
  rotation = self.rotation();
  currentRotation = self.rotation();
  desiredRotation = self.rotation();
  const engine::Vector3 angles = engine::EulerAngles(self.rotation());
  yaw = angles.y;
  pitch = angles.x;
  // Dropping the old subscription first keeps a repeated Init from counting each mouse drag twice.
  dragSubscription_ = {};
  if (DragSource* source = dragSource.get()) {
    engine::Ref<CameraTouchRotation> ref(this);
    dragSubscription_ = source->OnDragCallback.Subscribe([ref](engine::PointerEventData& data) {
      if (CameraTouchRotation* orbit = ref.get()) orbit->OnDrag(data);
    });
  }
}

void CameraTouchRotation::OnDrag(engine::PointerEventData& data) {
  dragDelta = data.delta;
  // Finger drags are left out because LateUpdate reads touches itself and would otherwise turn
  // twice.
  if (data.pointerId == engine::Input::kMousePointer) mouseDrag_ += data.delta;
}

void CameraTouchRotation::Orbit(engine::Vector2 delta) {
  // With xSpeed at 200, a move of 10 pixels turns the camera 10 * 200 * 0.02 = 40 degrees.
  yaw += delta.x * xSpeed * 0.02f;
  pitch -= delta.y * ySpeed * 0.02f;
  pitch = ClampAngle(pitch, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
}

void CameraTouchRotation::LateUpdate() {
  const float dt = engine::Time::deltaTime();
  const int touches = engine::Input::touchCount();
  if (touches == 2) {
    const engine::Touch a = engine::Input::GetTouch(0);
    const engine::Touch b = engine::Input::GetTouch(1);
    const float previous = engine::Magnitude((a.position - a.deltaPosition) - (b.position - b.deltaPosition));
    const float current = engine::Magnitude(a.position - b.position);
    // Scaled by the distance, so a pinch feels alike near and far. Fingers spreading from 200 to
    // 300 pixels at dt 0.02, zoomRate 40 and distance 5 change it by -1, to 4.
    desiredDistance += (previous - current) * dt * zoomRate * 0.0025f * std::abs(desiredDistance);
  } else if (touches == 1) {
    const engine::Touch touch = engine::Input::GetTouch(0);
    if (touch.phase == engine::TouchPhase::Moved) Orbit(touch.deltaPosition);
  } else if (touches == 0 && mouseDrag_ != engine::Vector2(0, 0)) {
    Orbit(mouseDrag_);
  }
  // Cleared even when touches were used, so an old mouse drag cannot turn the camera later.
  mouseDrag_ = engine::Vector2(0, 0);
  engine::Transform& self = transform();
  desiredRotation = engine::Euler(pitch, yaw, 0);
  currentRotation = self.rotation();
  rotation = engine::Lerp(currentRotation, desiredRotation, dt * dampening);
  self.SetRotation(rotation);

  // Limiting the wanted value itself means a pinch past the limit stores no excess to undo.
  desiredDistance = engine::Clamp(desiredDistance, minDistance, maxDistance);
  currentDistance = engine::Lerp(currentDistance, desiredDistance, dt * dampening);

  const engine::Vector3 around = target ? target->position() : engine::Vector3(0, 0, 0);
  // Built from the eased rotation, so the target stays in the line of view during the glide, apart
  // from targetOffset.
  position = around - (rotation * engine::kForward) * currentDistance - targetOffset;
  self.SetPosition(position);
}

}  // namespace kolvex
