/*
 * Shows the player's role, Head or Tail, on an animated banner at the start of a race. A race
 * reset puts the widgets back to their starting state and schedules a chain in which each tween's
 * completion starts the next: icon in, icon shrinks, banner widens with its texts, label fades,
 * banner slides to the left. The race's start then fades the role text and narrows the banner, and
 * the race's end, a surrender or the end of stoppage time fades it out. Start must have measured
 * the layout before the first reset, since the reset restores those values.
 */
#include "race/screens/duel_role.h"

#include <filesystem>
#include <functional>
#include <memory>

#include "core/main_thread_invoker.h"
#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/resources.h"
#include "engine/transform.h"
#include "engine/tuning.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/screens/race_hud.h"

namespace kolvex {

namespace {

using engine::Tweens;

// Takes a null component, so callers need not test for absent widgets.
void Show(engine::Component* c, bool shown) {
  if (c) c->gameObject().SetActive(shown);
}

// A pause of the sequence, tied to the banner so a new race's reset stops it with the rest.
void Pause(engine::RectTransform* banner, float seconds, std::function<void()> then) {
  engine::Tween pause = Tweens::Delay(seconds, std::move(then));
  if (banner) pause.SetTarget(*banner);
}

}  // namespace

void DuelRole::Start() {
  // The banner is used in server mode only; otherwise it switches itself off and subscribes to
  // nothing.
  if (!StoredSettings::IsServerMode()) {
    gameObject().SetActive(false);
    return;
  }
  engine::Ref<DuelRole> self(this);
  // Wraps a member function as an event handler that does nothing once the banner has been
  // destroyed.
  auto call = [self](void (DuelRole::*handler)()) {
    return [self, handler] {
      if (self) ((*self).*handler)();
    };
  };
  if (Race* race = Race::Latest()) subscriptions_ += race->OnReset.Subscribe(call(&DuelRole::HandleRaceReset));
  if (RaceTimer* timer = RaceTimer::Latest()) {
    subscriptions_ += timer->OnRaceEnd.Subscribe(call(&DuelRole::FadeOutBanner));
    subscriptions_ += timer->OnRaceStart.Subscribe(call(&DuelRole::FadeRoleText));
  }
  if (RaceUI* ui = raceUI.get()) subscriptions_ += ui->OnSurrender.Subscribe(call(&DuelRole::FadeOutBanner));
  // The layout's width, position and text colour are taken before an animation alters them;
  // HandleRaceReset returns to them before each race.
  if (engine::RectTransform* rt = rectTransform.get()) {
    initialWidth = rt->rect().width;
    initialPosition = rt->anchoredPosition();
  }
  if (engine::Text* text = roleText.get()) roleTextColor = text->color();
}

// Tweens are killed per target, so each component that the sequence animates must be listed here.
// The pauses are covered through rectTransform, which Pause sets as their target.
void DuelRole::KillTweens() {
  for (engine::Component* c : std::initializer_list<engine::Component*>{
           rectTransform.get(), roleImageRectTransform.get(), roleImage.get(), roleText.get(), youAreText.get(),
           canvasGroup.get()}) {
    if (c) Tweens::Kill(*c);
  }
}

void DuelRole::HandleRaceReset() {
  if (RaceTimer* timer = RaceTimer::Latest()) {
    engine::Ref<DuelRole> self(this);
    // Assigning replaces the subscription of the previous race, so repeated resets do not pile up
    // handlers.
    stoppageSubscription_ = timer->OnStoppageTimeEnd.Subscribe([self] {
      if (self) self->FadeOutOnStoppageEnd();
    });
  }
  // Must come before the values are restored, or a tween still running would overwrite them on its
  // next step.
  KillTweens();
  Show(backgroundImage.get(), false);
  if (engine::RectTransform* rt = rectTransform.get()) {
    rt->SetAnchoredPosition(initialPosition);
    rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, initialWidth);
    rt->SetLocalScale({1, 1, 1});
  }

  // The role is read here and again in ExpandBanner, so the session must hold the coming race's
  // role before the reset is announced.
  const bool head = DuelSession::Instance().playerLeads;
  if (engine::Text* text = roleText.get()) text->SetText(head ? "Head" : "Tail");
  Show(roleText.get(), false);
  if (engine::Image* image = roleImage.get()) image->SetSprite(head ? leaderSprite : chaserSprite);
  if (engine::Image* image = backgroundImage.get()) image->SetSprite(head ? leaderBackgroundSprite : chaserBackgroundSprite);
  Show(roleImage.get(), false);
  if (leaderGradient) leaderGradient->SetActive(head);
  if (chaserGradient) chaserGradient->SetActive(!head);

  Show(youAreText.get(), false);
  if (engine::Text* text = youAreText.get()) text->SetColor(roleTextColor);
  engine::Ref<DuelRole> self(this);
  Invoke("StartAnimation", animationStartTime, [self] {
    if (self) self->StartAnimation();
  });
}

// The group's alpha is set to 0 here because FadeOutBanner or a killed fade may have left it at
// another value. Without a canvas group the background simply appears, and without a role image
// the sequence ends at this step.
void DuelRole::StartAnimation() {
  engine::Ref<DuelRole> self(this);
  if (engine::CanvasGroup* group = canvasGroup.get()) {
    group->SetAlpha(0);
    engine::Ref<engine::Image> background = backgroundImage;
    Tweens::Fade(*group, 1, fadeInAnimationTime).OnStart([background] {
      if (background) background->gameObject().SetActive(true);
    });
  } else {
    Show(backgroundImage.get(), true);
  }
  engine::Image* image = roleImage.get();
  if (!image) return;
  image->gameObject().SetActive(true);
  // The icon starts at roleImageScale and is brought to its normal size by ShrinkRoleImage once it
  // has faded in.
  if (engine::RectTransform* icon = roleImageRectTransform.get()) icon->SetLocalScale({roleImageScale, roleImageScale, 1});
  image->SetAlpha(0);
  Tweens::Fade(*image, 1, fadeInAnimationTime).SetEase(engine::Ease::OutExpo).OnComplete([self] {
    if (self) self->ShrinkRoleImage();
  });
}

void DuelRole::ShrinkRoleImage() {
  engine::Ref<DuelRole> self(this);
  engine::RectTransform* icon = roleImageRectTransform.get();
  if (!icon) return;
  // The shrinking lasts fadeInAnimationTime; scaleDownAnimationTime is the pause held after it,
  // before the banner widens.
  Tweens::Scale(*icon, engine::Vector3(1, 1, 1), fadeInAnimationTime)
      .SetEase(engine::Ease::OutCubic)
      .OnComplete([self] {
        if (!self) return;
        Pause(self->rectTransform.get(), self->scaleDownAnimationTime, [self] {
          if (self) self->ExpandBanner();
        });
      });
}

void DuelRole::ExpandBanner() {
  engine::Ref<DuelRole> self(this);
  const bool head = DuelSession::Instance().playerLeads;
  // The Tail banner widens less. With an initial width of 200 and a backgroundMaxScale of 2, Head
  // reaches 400 and Tail 200 * 1.6 = 320.
  const float factor = head ? backgroundMaxScale : backgroundMaxScale - 0.4f;
  if (engine::RectTransform* rt = rectTransform.get()) {
    Tweens::Width(*rt, initialWidth * factor, expandAnimationTime)
        .SetEase(engine::Ease::InCubic)
        .OnComplete([self] {
          if (!self) return;
          // The wide banner is held for moveLeftDelay before the label goes. The next steps hang
          // on this tween, so without a rectTransform the sequence ends with the texts shown.
          Pause(self->rectTransform.get(), self->moveLeftDelay, [self] {
            if (self) self->HideYouAre();
          });
        });
  }
  ShowRoleText();
  Show(youAreText.get(), true);
}

void DuelRole::ShowRoleText() {
  engine::Text* text = roleText.get();
  if (!text) return;
  engine::Log::Info("Role text set active true");
  // Made transparent before being switched on, so the text appears only through its fade, which
  // lasts as long as the widening.
  text->SetColor(transparent);
  text->gameObject().SetActive(true);
  Tweens::ColorTo(*text, roleTextColor, expandAnimationTime);
}

void DuelRole::HideYouAre() {
  engine::Ref<DuelRole> self(this);
  engine::Text* text = youAreText.get();
  // Without the label there is nothing to fade, and the banner moves on at once.
  if (!text) {
    MoveBannerLeft();
    return;
  }
  text->SetColor(roleTextColor);
  Tweens::ColorTo(*text, transparent, 0.3f).OnComplete([self] {
    if (self) self->MoveBannerLeft();
  });
}

void DuelRole::MoveBannerLeft() {
  engine::RectTransform* rt = rectTransform.get();
  if (!rt) return;
  if (engine::RectTransform* anchor = leftAnchor.get()) {
    // Uses the anchor's world x, so banner and anchor may have different parents; the reset later
    // restores the banner through its anchored position.
    Tweens::MoveX(*rt, anchor->position().x, moveLeftAnimationTime).SetEase(engine::Ease::OutCubic);
  }
  // The value is the target scale itself, not a number out of a hundred: 0.8 would leave the
  // banner at 80% of its size.
  Tweens::Scale(*rt, scaleDownPercentage, moveLeftAnimationTime);
}

// Runs when the race starts. The banner is narrowed only after the text has faded, so the text
// does not stand on a background too small for it.
void DuelRole::FadeRoleText() {
  engine::Text* text = roleText.get();
  if (!text) return;
  engine::Ref<DuelRole> self(this);
  text->SetColor(roleTextColor);
  Tweens::ColorTo(*text, transparent, 0.3f).OnComplete([self] {
    // The narrowing is handed to MainThreadInvoker, so the banner is tested again when the call is
    // carried out.
    MainThreadInvoker::Instance().Invoke([self] {
      if (self) self->RestoreBannerWidth();
    });
  });
}

void DuelRole::RestoreBannerWidth() {
  if (engine::RectTransform* rt = rectTransform.get()) {
    Tweens::Width(*rt, initialWidth, fadeInAnimationTime).SetEase(engine::Ease::OutCubic);
  }
}

// Only the alpha changes; the widgets stay switched on until the next reset hides them. Dropping
// the stoppage subscription keeps a later end of stoppage time from starting another fade before a
// reset subscribes again.
void DuelRole::FadeOutBanner() {
  if (engine::CanvasGroup* group = canvasGroup.get()) Tweens::Fade(*group, 0, 0.3f);
  stoppageSubscription_ = {};
}

void DuelRole::FadeOutOnStoppageEnd() { FadeOutBanner(); }

namespace {

// A missing file or field leaves the role's defaults in force.
void LoadDuelRoleTuning(DuelRole& role) {
  const std::filesystem::path file = engine::TuningFolder() / "DuelRole.json";
  if (!std::filesystem::exists(file)) return;
  const nlohmann::json json = engine::LoadTuningJson(file);
  const engine::TuningReader r(json, file.string());
  r.Optional("animationStartTime", role.animationStartTime);
  r.Optional("fadeInAnimationTime", role.fadeInAnimationTime);
  r.Optional("expandAnimationTime", role.expandAnimationTime);
  r.Optional("moveLeftAnimationTime", role.moveLeftAnimationTime);
  r.Optional("moveLeftDelay", role.moveLeftDelay);
  r.Optional("scaleDownAnimationTime", role.scaleDownAnimationTime);
  r.Optional("roleImageScale", role.roleImageScale);
  r.Optional("backgroundMaxScale", role.backgroundMaxScale);
  r.Optional("scaleDownPercentage", role.scaleDownPercentage);
}

}  // namespace

DuelRole& CreateDuelRole(RaceUI* raceUI) {
  engine::UiLayoutObjects ui;
  try {
    ui = engine::UiLayout::Shared("DuelRole")->BuildCanvas();
  } catch (const engine::TuningError& e) {
    engine::Log::Error("Role banner: {}", e.what());
  }
  // If the layout could not be built, a bare object carries the component, so the caller still
  // gets a valid reference.
  engine::GameObject* banner = ui.root() ? ui.GetObject("DuelRole") : nullptr;
  if (!banner) banner = &engine::GameObject::Create("DuelRole");
  DuelRole& role = banner->AddComponent<DuelRole>();
  role.raceUI = raceUI;
  try {
    LoadDuelRoleTuning(role);
  } catch (const std::exception& e) {
    // The defaults stand in for a bad record.
    engine::Log::Error("Role banner: {}", e.what());
  }
  role.leaderBackgroundSprite = engine::Resources::LoadSprite("ui/sprites/leaderBackgroundSprite");
  role.chaserBackgroundSprite = engine::Resources::LoadSprite("ui/sprites/chaserBackgroundSprite");
  role.leaderSprite = engine::Resources::LoadSprite("ui/sprites/leaderSprite");
  role.chaserSprite = engine::Resources::LoadSprite("ui/sprites/chaserSprite");
  // Without a layout the widget references stay null; the animation steps test for that and skip
  // their work.
  if (!ui.root()) return role;
  role.rectTransform = engine::RectTransform::Of(*banner);
  role.canvasGroup = &banner->AddComponent<engine::CanvasGroup>();
  role.backgroundImage = ui.Get<engine::Image>("DuelRole/backgroundImage");
  role.leaderGradient = ui.GetObject("DuelRole/leaderGradient");
  role.chaserGradient = ui.GetObject("DuelRole/chaserGradient");
  role.roleImage = ui.Get<engine::Image>("DuelRole/roleImage");
  if (engine::GameObject* icon = ui.GetObject("DuelRole/roleImage")) role.roleImageRectTransform = engine::RectTransform::Of(*icon);
  role.youAreText = ui.Get<engine::Text>("DuelRole/youAreText");
  role.roleText = ui.Get<engine::Text>("DuelRole/roleText");
  // The anchor is looked up outside the DuelRole branch, so it does not travel with the banner
  // that slides towards it.
  if (engine::GameObject* anchor = ui.GetObject("leftAnchor")) role.leftAnchor = engine::RectTransform::Of(*anchor);
  return role;
}

}  // namespace kolvex
