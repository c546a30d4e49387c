/*
 * Ties a banner to the race cycle: each reset clears the last result and subscribes to the car's
 * launch, and the launch stores a reaction time. Present is left to derived classes, which choose
 * when to slide the banner in. The slide and the delayed hide are separate tweens, both stopped by
 * a reset or a new Present.
 */
#include "race/start_banner.h"

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ui/rect_transform.h"
#include "race/race.h"
#include "vehicle/car_movement.h"
#include "vehicle/launch_control.h"

namespace kolvex {

const GameplaySettings& StartBanner::gameplay() const {
  return settings ? *settings : GameplaySettings::Get();
}

void StartBanner::Start() {
  if (Race* race = Race::Latest()) {
    resetSubscription_ = race->OnReset.Subscribe([this] { HandleReset(); });
  }
}

void StartBanner::HandleReset() {
  reactionTime.reset();
  // A hide still pending from the last showing would otherwise switch off a banner shown later.
  slide_.Kill();
  hide_.Kill();
  SetVisible(false);
  // Dropped before the car is looked up, so no old launch subscription remains when there is no
  // car.
  launchSubscription_.Reset();
  Race* race = Race::Latest();
  CarMovement* car = race ? race->car.get() : nullptr;
  if (LaunchControl* launch = car ? car->launchControl.get() : nullptr) {
    launchSubscription_ = launch->OnLaunch.Subscribe([this](float value) { HandleLaunch(value); });
  }
}

void StartBanner::HandleLaunch(float value) {
  reactionTime = value;
  // Watching a stored run, the banners tell that run's start, not the robot driver's.
  Race* race = Race::Latest();
  CarMovement* car = race ? race->car.get() : nullptr;
  if (car && car->replay) reactionTime = car->replay->reactionTime;
  // One launch per reset: later ones are ignored until HandleReset subscribes again.
  launchSubscription_.Reset();
}

void StartBanner::SetVisible(bool visible) {
  if (engine::Text* t = text.get()) t->SetEnabled(visible);
  if (engine::Image* image = backgroundImage.get()) image->SetEnabled(visible);
}

bool StartBanner::visible() const {
  const engine::Text* t = text.get();
  return t && t->enabled();
}

void StartBanner::Present(float fromX, float toX, float displayTime) {
  slide_.Kill();
  hide_.Kill();
  if (engine::RectTransform* rt = engine::RectTransform::Of(gameObject())) {
    rt->SetAnchoredPositionX(fromX);
    engine::Ref<engine::RectTransform> banner(rt);
    slide_ = engine::Tweens::Value(0.0f, 1.0f, animationDuration,
                                   [banner, fromX, toX, this](float t) {
                                     if (engine::RectTransform* r = banner.get()) {
                                       // Unclamped, so a curve value of 1.1 between 0 and 100
                                       // gives 110 and the banner can overshoot its target.
                                       r->SetAnchoredPositionX(
                                           engine::LerpUnclamped(fromX, toX, curve.Evaluate(t)));
                                     }
                                   })
                 .SetEase(engine::Ease::Linear)
                 .SetTarget(*this);
  }
  SetVisible(true);
  // Counted from this call, not from the end of the slide: 2 s with a 0.5 s slide leaves 1.5 s at
  // rest.
  hide_ = engine::Tweens::Delay(displayTime, [this] { SetVisible(false); }).SetTarget(*this);
}

}  // namespace kolvex
