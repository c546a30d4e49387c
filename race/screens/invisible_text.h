#pragma once
// The label that stands in the world at the opponent's start before a race the player leads as
// Head in "Server" mode (the opponent is hidden then): it faces the camera, fades out with the
// opponent's car and goes when the race starts. It re-arms itself on every race reset.

#include "engine/color.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Text;
class Transform;
}  // namespace engine

namespace kolvex {

class InvisibleText : public engine::Component {
 public:
  // ----- Set by the scene builder.
  // The label: a world-space canvas holding `textMesh`.
  engine::Ref<engine::Transform> text;
  // From the opponent's car to the label, world units.
  engine::Vector3 offset{0.0f};
  engine::Ref<engine::Text> textMesh;

  // ----- Run-time state.
  engine::Ref<engine::Transform> cameraTransform;
  // The label's colour when it woke; its alpha is scaled by the opponent's.
  engine::Color baseColor = engine::Color::white;

  void HandleRaceReset();
  void HideLabel();
  // Turns the label to look along the camera's view, upright to the camera.
  void FaceCamera();

  int executionOrder() const override;
  void Awake() override;
  void Start() override;
  void LateUpdate() override;

 private:
  void SetLabelActive(bool active);

  engine::SubscriptionSet subscriptions_;
};

}  // namespace kolvex
