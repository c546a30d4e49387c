#pragma once
// The arrow at the screen's edge that points to the opponent's car while the race runs and that
// car is off screen (the player chases as Tail, or races a stored run in "Local" mode), with the
// opponent's name and distance under it. The arrow sits on the edge the opponent lies beyond, as
// seen round the camera's up axis, turns to point there, and warms from `colorCold` to `colorHot`
// as the opponent comes near; its text stays upright. It re-arms itself on every race reset.

#include <memory>

#include "core/gameplay_settings.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/rect.h"

namespace engine {
class Camera;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace kolvex {

class CarMovement;
class CarVisuals;

class OpponentIndicator : public engine::Component {
 public:
  // Where the arrow goes for an angle round the camera's up axis (0: straight behind the camera):
  // x and y as fractions of the parent's width and height, and the text's offset along the arrow.
  struct EdgePlacement {
    float x = 0;
    float y = 0;
    float textY = 0;
  };
  static EdgePlacement PlaceOnEdge(float angle);
  // The arrow's turn for an angle: 180 - angle, wrapped into [-180, 180).
  static float ArrowRotation(float angle);

  // ----- Set by the scene builder.
  engine::Ref<engine::Camera> camera;
  engine::Ref<engine::Image> arrow;
  engine::Ref<engine::Text> distanceText;
  std::shared_ptr<const GameplaySettings> settings;
  engine::Color colorCold = engine::Color::white;
  engine::Color colorHot = engine::Color::red;

  // ----- Run-time state.
  engine::Ref<CarVisuals> opponentVisuals;
  engine::Ref<CarMovement> playerCar;
  // The parent's rectangle, taken when the indicator wakes.
  engine::Rect parentRect;
  engine::Ref<engine::RectTransform> indicatorRect;
  bool indicatorEnabled = false;

  void HandleRaceReset();

  int executionOrder() const override;
  void Awake() override;
  void Start() override;
  void LateUpdate() override;

 private:
  void SetShown(bool shown);

  engine::Subscription resetSubscription_;
  // What the distance text says now.
  int shownMetres_ = -1;
  const void* shownOpponent_ = nullptr;
  const engine::Text* shownText_ = nullptr;
};

}  // namespace kolvex
