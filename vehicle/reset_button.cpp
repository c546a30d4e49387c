/*
 * Sets the button image's alpha each frame from the first state that applies: pressed, flashing
 * after a hit, or fading with the race clock. Pointer events and car hits only change isDown and
 * highlightTimeLeft, which Update then reads. Hits are heard only after a race reset has
 * subscribed to that race's car.
 */
#include "vehicle/reset_button.h"

#include "engine/math.h"
#include "engine/time.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "vehicle/car_movement.h"
#include "vehicle/driving_buttons.h"

namespace kolvex {

using engine::EventTriggerType;
using engine::PointerEventData;

void ResetButton::OnDown(PointerEventData& /*data*/) { isDown = true; }
void ResetButton::OnUp(PointerEventData& /*data*/) { isDown = false; }

void ResetButton::BindTo(engine::EventTrigger& trigger) {
  trigger.AddListener(EventTriggerType::PointerDown, *this, [this](PointerEventData& d) { OnDown(d); });
  trigger.AddListener(EventTriggerType::PointerUp, *this, [this](PointerEventData& d) { OnUp(d); });
}

void ResetButton::Start() {
  if (Race* race = Race::Latest()) {
    resetSubscription_ = race->OnReset.Subscribe([this] { HandleRaceReset(); });
  }
}

void ResetButton::HandleRaceReset() {
  // Lifting the alpha off minAlpha is what lets the clock fade in Update run again.
  if (engine::Image* img = image.get()) img->SetAlpha(maxAlpha);
  // The car of the previous race is gone; only the new one's hits count.
  obstacleSubscription_.Reset();
  const Race* race = Race::Latest();
  if (CarMovement* car = race ? race->car.get() : nullptr) {
    obstacleSubscription_ =
        car->OnObstacleHit.Subscribe([this](float force, float speed) { HandleObstacleHit(force, speed); });
  }
}

void ResetButton::HandleObstacleHit(float /*force*/, float /*speed*/) {
  // Another hit restarts the flash rather than adding to it.
  highlightTimeLeft = highlightDuration;
}

void ResetButton::Update() {
  engine::Image* img = image.get();
  if (!img) return;
  if (isDown) {
    img->SetAlpha(pressedAlpha);
    // A press also ends the flash, so it does not resume on release.
    highlightTimeLeft = 0;
  } else if (highlightTimeLeft > 0) {
    // With the default values and 0.25 s left, faded is 0.75 and the alpha 0.625.
    const float faded = highlightDuration > 0 ? 1.0f - highlightTimeLeft / highlightDuration : 1.0f;
    img->SetAlpha(engine::Lerp(highlightAlpha, minAlpha, faded));
    highlightTimeLeft -= engine::Time::deltaTime();
  } else if (img->alpha() != minAlpha) {
    // Once it has reached minAlpha it stays there until the next reset.
    const RaceTimer* timer = RaceTimer::Latest();
    const float raceTime = timer ? timer->currentTime : 0.0f;
    const DrivingButtons* group = drivingButtons.get();
    const float d = group ? group->duration : 0.0f;
    // At 3 s of a 12 s duration the default alpha is 0.725; without a duration it goes straight to
    // minAlpha.
    img->SetAlpha(engine::Lerp(maxAlpha, minAlpha, d > 0 ? raceTime / d : 1.0f));
  }
}

}  // namespace kolvex
