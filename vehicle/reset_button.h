#pragma once
// The look of the race's reset button: bright after a race reset, fading to dim with the driving
// buttons as the race goes on, lit while pressed, and flashing when the player's car hits an
// obstacle (the hint that a reset is at hand). Its OnDown and OnUp are bound to the button's
// pointer events (BindTo); what a click does belongs to the race HUD.

#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/ui/event_data.h"

namespace engine {
class EventTrigger;
class Image;
}  // namespace engine

namespace kolvex {

class DrivingButtons;

class ResetButton : public engine::Component {
 public:
  float pressedAlpha = 1.0f;
  float highlightAlpha = 1.0f;
  float maxAlpha = 0.8f;
  float minAlpha = 0.5f;
  // Seconds the flash after an obstacle hit takes to fade back to minAlpha.
  float highlightDuration = 1.0f;
  engine::Ref<DrivingButtons> drivingButtons;
  engine::Ref<engine::Image> image;

  bool isDown = false;
  float highlightTimeLeft = 0;

  void OnDown(engine::PointerEventData& data);
  void OnUp(engine::PointerEventData& data);
  void HandleRaceReset();
  void HandleObstacleHit(float force, float speed);

  // Binds OnDown and OnUp to the trigger's pointer events (as the layout does).
  void BindTo(engine::EventTrigger& trigger);

  void Start() override;
  void Update() override;

 private:
  engine::Subscription resetSubscription_;
  engine::Subscription obstacleSubscription_;
};

}  // namespace kolvex
