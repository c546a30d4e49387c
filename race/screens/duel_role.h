#pragma once
// The role banner of a duel's race: after every race reset it tells the player whether they lead
// ("Head": the opponent cannot see them) or chase ("Tail"). The sequence: the banner and the
// role icon fade in, the icon settles, the banner widens and shows the role word, the "you are"
// line fades away, the banner slides to its corner and shrinks. The role word fades when the race
// starts (and the width comes back); the whole banner fades out when the race ends, when the
// player surrenders, and when the stoppage time ends. Server mode only.
//
// The banner (resources/ui/DuelRole.json, its own canvas over the HUD):
//
//   DuelRoleCanvas
//   ├─ DuelRole          the banner (rectTransform, with the CanvasGroup it fades by)
//   │  ├─ backgroundImage, leaderGradient, chaserGradient
//   │  ├─ roleImage
//   │  └─ youAreText, roleText
//   └─ leftAnchor        where the banner ends up
//
// Timings and scales: resources/tuning/DuelRole.json.

#include <string>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/texture.h"

namespace engine {
class CanvasGroup;
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace kolvex {

class RaceUI;

class DuelRole : public engine::Component {
 public:
  // ----- Editor-set (resources/tuning/DuelRole.json).
  // Delay after the race reset before the sequence starts.
  float animationStartTime = 0.5f;
  // Fade-in of banner and icon, icon settle, final width restore.
  float fadeInAnimationTime = 0.3f;
  // Widening of the banner and fade-in of the role word.
  float expandAnimationTime = 0.35f;
  // Slide to the corner and shrink.
  float moveLeftAnimationTime = 0.5f;
  // Pause between widening and the "you are" fade.
  float moveLeftDelay = 1.2f;
  // Pause between the icon settle and the widening.
  float scaleDownAnimationTime = 0.2f;
  // Start scale of the role icon.
  float roleImageScale = 2.5f;
  // Width factor of the widened banner for Head; Tail uses this - 0.4.
  float backgroundMaxScale = 2.2f;
  // Uniform scale of the banner at the corner.
  float scaleDownPercentage = 0.6f;

  // ----- Set by the builder.
  engine::Ref<engine::Image> backgroundImage, roleImage;
  engine::Ref<engine::Text> roleText, youAreText;
  engine::Ref<engine::RectTransform> rectTransform, roleImageRectTransform;
  std::shared_ptr<engine::Sprite> leaderBackgroundSprite, chaserBackgroundSprite, leaderSprite, chaserSprite;
  engine::Ref<engine::GameObject> leaderGradient, chaserGradient;
  engine::Ref<engine::RectTransform> leftAnchor;
  engine::Ref<RaceUI> raceUI;
  // The banner's alpha.
  engine::Ref<engine::CanvasGroup> canvasGroup;

  // ----- Run-time.
  float initialWidth = 0;
  engine::Vector2 initialPosition{0, 0};
  engine::Color roleTextColor = engine::Color::white;
  static constexpr engine::Color transparent{1, 1, 1, 0};

  // The sequence, from the fade-in (also scheduled by name after each reset).
  void StartAnimation();

  void Start() override;

 private:
  void HandleRaceReset();
  void ShrinkRoleImage();
  void ExpandBanner();
  void ShowRoleText();
  void HideYouAre();
  void MoveBannerLeft();
  void FadeRoleText();
  void RestoreBannerWidth();
  void FadeOutBanner();
  void FadeOutOnStoppageEnd();
  // The banner's objects, whose tweens a new race's reset stops.
  void KillTweens();

  engine::SubscriptionSet subscriptions_;
  engine::Subscription stoppageSubscription_;
};

// The banner's canvas of resources/ui/DuelRole.json and the `DuelRole` bound to it, with its
// values from resources/tuning/DuelRole.json, in the scene being built; `raceUI` raises the
// surrender it fades out at.
DuelRole& CreateDuelRole(RaceUI* raceUI);

}  // namespace kolvex
