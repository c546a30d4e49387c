#pragma once
// The showroom's orbit camera: one finger moving on the screen turns the camera about its target
// (yaw and pitch, the pitch held between two limits), two fingers pinch the distance (spreading
// them brings the camera closer); the camera eases toward the pose asked for, so it glides on
// after the fingers lift. It reads the touches itself; the drag events of `dragSource` (a
// full-screen drag surface of the menu) keep their last delta, and the mouse's drags there (a
// desktop has no fingers) orbit as one finger does.
//
//   CameraTouchRotation& orbit = cameraObject.AddComponent<CameraTouchRotation>();
//   orbit.target = &stand.transform();           // else a "Cam Target" `distance` ahead is made
//   orbit.dragSource = &dragArea;                 // optional

#include "engine/component.h"
#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/transform.h"
#include "engine/ui/event_data.h"

namespace kolvex {

class DragSource;

class CameraTouchRotation : public engine::Component {
 public:
  // ----- Editor-set.
  engine::Ref<DragSource> dragSource;
  float distance = 5;
  float maxDistance = 20;
  float minDistance = 0.6f;
  float xSpeed = 200;
  float ySpeed = 200;
  int yMinLimit = -80;
  int yMaxLimit = 80;
  // Per second: the share of the way to the pose asked for that the camera makes.
  float dampening = 5;
  float zoomRate = 40;
  engine::Ref<engine::Transform> target;
  engine::Vector3 targetOffset{0, 0, 0};

  // ----- Run-time.
  float yaw = 0;
  float pitch = 0;
  float currentDistance = 0;
  float desiredDistance = 0;
  engine::Quaternion currentRotation = engine::Identity();
  engine::Quaternion desiredRotation = engine::Identity();
  engine::Quaternion rotation = engine::Identity();
  engine::Vector3 position{0, 0, 0};
  engine::Vector2 dragDelta{0, 0};

  // The drag surface's drag: its delta is kept; the mouse's is also gathered for the orbit.
  void OnDrag(engine::PointerEventData& data);

  // An angle brought once into -360..360 (a turn added or taken), then clamped to min..max.
  static float ClampAngle(float angle, float min, float max);

  void Start() override;
  void OnEnable() override;
  void LateUpdate() override;

 private:
  void Init();
  // One finger's (or the mouse's) move on the screen turns the camera.
  void Orbit(engine::Vector2 delta);

  engine::Subscription dragSubscription_;
  // The mouse's drag on the drag surface since the last orbit step (screen pixels).
  engine::Vector2 mouseDrag_{0, 0};
};

}  // namespace kolvex
