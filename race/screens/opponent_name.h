#pragma once
// The name tag over the opponent's car before the start (or, on a second instance with `isGhost`
// set, over the personal-best ghost), and the player's own tag during the first lesson of the
// tutorial duel. A tag shows while its car is in sight of the camera (nothing stands between),
// on screen, not faded out, neither too near nor too far, and still racing; it follows the top
// of the car's body on screen. The tag's plate is as wide as the picture and the name, with a
// line reaching out on each side. It re-arms itself on every race reset.

#include <memory>
#include <vector>

#include "core/gameplay_settings.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Camera;
class Canvas;
class Collider;
class GameObject;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

namespace kolvex {

class CarVisuals;

class OpponentName : public engine::Component {
 public:
  // ----- Set by the scene builder.
  engine::Ref<engine::RectTransform> panel, panelPlayer;
  engine::Ref<engine::Text> textOpponentName, textPlayerName;
  engine::Ref<engine::Camera> camera;
  engine::Ref<engine::GameObject> panelTop, panelBottom, panelPlayerBottom, textInvisible;
  bool isGhost = false;
  std::shared_ptr<const GameplaySettings> settings;
  engine::Ref<engine::RectTransform> imageProfile, imageLeftLine, imageRightLine,
      imageLeftLinePlayer, imageRightLinePlayer;
  engine::Ref<engine::Canvas> canvas;

  // ----- Run-time state.
  engine::Ref<CarVisuals> targetVisuals;
  engine::Ref<engine::Transform> nameAnchor;
  bool hasTarget = false;
  bool layoutDone = false;
  bool opponentRacing = false;

  void HandleRaceReset();
  void HandleOpponentRaceEnd() { opponentRacing = false; }
  // Sizes the plates to their names: the plate is the picture's width plus the name's, and each
  // side line starts 15 units inside the plate's edge.
  void LayoutPanels();
  // Whether the tag showed in the last frame.
  bool shown() const { return shown_; }

  int executionOrder() const override;
  void Start() override;
  void LateUpdate() override;

 private:
  bool InSight() const;
  // Where a car's tag stands: above the top of its body at its x and z, in canvas units.
  engine::Vector2 TagPoint(const CarVisuals& car) const;

  engine::SubscriptionSet subscriptions_;
  // The tagged car's colliders, taken at each race reset.
  std::vector<engine::Ref<engine::Collider>> targetColliders_;
  bool shown_ = false;
};

}  // namespace kolvex
