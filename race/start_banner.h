#pragma once
// What the two start banners (the start grade and the reaction time) share: at every race
// set-up they forget the reaction time, hide, and wait for the player car's launch; the launch
// gives the reaction time (a watched replay's own reaction time when the player car plays one).
// Showing slides the banner across the screen with an eased tween and hides it after a while.

#include <memory>
#include <optional>

#include "core/gameplay_settings.h"
#include "engine/animation_curve.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace kolvex {

class StartBanner : public engine::Component {
 public:
  engine::Ref<engine::Text> text;
  engine::Ref<engine::Image> backgroundImage;
  std::shared_ptr<const GameplaySettings> settings;  // null: GameplaySettings::Get()
  engine::AnimationCurve curve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  float animationDuration = 0.5f;
  // The measured reaction time (s); none until the launch.
  std::optional<float> reactionTime;

  void HandleReset();
  void HandleLaunch(float value);
  // Text and background shown or hidden together.
  void SetVisible(bool visible);
  bool visible() const;

  void Start() override;

 protected:
  const GameplaySettings& gameplay() const;
  // Slides the banner's x from `fromX` to `toX` over animationDuration eased by `curve`, shows
  // it, and hides it `displayTime` seconds later.
  void Present(float fromX, float toX, float displayTime);

 private:
  engine::Subscription resetSubscription_;
  engine::Subscription launchSubscription_;
  engine::Tween slide_;
  engine::Tween hide_;
};

}  // namespace kolvex
