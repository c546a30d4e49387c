/*
 * Pages through a finished duel's rewards and then loads the "Initial" scene, sometimes after an
 * advert. BuildRewardsPages binds the widgets once; from then on Start and Update poll DuelSession
 * until the rewards are there, and ShowRewards fills all the pages in one go. The two buttons only
 * move `page` and hand it to ShowPage, which cross-fades the widgets or calls Leave when no page
 * is left. Two flags steer this: `rewardsShown` must be set before paging works, and `leaving`
 * shuts the buttons once a scene load is on its way. DuelSession also holds the leave counter and
 * the first-leave flag, which are static and so outlast this component.
 */
#include "frontend/rewards_hud.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/format.h"
#include "core/gameplay_settings.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/resources.h"
#include "engine/scene.h"
#include "engine/tuning.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"
#include "platform/adverts.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "vehicle/presentation/image_rotation.h"

namespace kolvex {

namespace {

// Skips a widget the layout did not provide, so callers can set every label without checking each
// one.
void SetText(const engine::Ref<engine::Text>& text, std::string value) {
  if (text) text->SetText(std::move(value));
}

}  // namespace

// With no duel result stored this is false, so the pages then run as for a lost duel: two pages
// and no blueprints.
bool RewardsHud::PlayerWon() const {
  const std::optional<DuelResult>& result = DuelSession::Instance().duelResult;
  return result && result->outcome == DuelOutcome::PlayerWon;
}

// Ends in one of two states: the rewards are already in the session and are shown at once, or the
// panels are hidden behind the spinner and a timer is set for the error text. If the settings
// cannot be read, `gameplaySettings` stays null and Leave falls back to a period of 0.
void RewardsHud::Start() {
  if (!gameplaySettings) {
    try {
      gameplaySettings = std::make_shared<GameplaySettings>(GameplaySettings::Get());
    } catch (const engine::TuningError& e) {
      engine::Log::Error("Rewards: {}", e.what());
    }
  }
  SetText(textProgress, PlayerWon() ? "1/3" : "1/2");
  SetText(textNext, "NEXT");
  SetActive(textError, false);
  if (DuelSession::Instance().rewards()) {
    ShowRewards();
    return;
  }
  // The duel report's answer has not come yet.
  SetActive(panelMoney, false);
  SetActive(panelTrophies, false);
  SetActive(panelBlueprints, false);
  SetActive(textProgress, false);
  SetActive(spinner, true);
  // The timer holds a Ref and tests it, so a callback that runs after the component is gone does
  // nothing.
  engine::Ref<RewardsHud> self(this);
  Invoke("ShowErrorIfNoRewards", errorTextTime, [self] {
    if (self) self->ShowErrorIfNoRewards();
  });
}

// Polls each frame because nothing here is notified when the answer is stored. The `rewardsShown`
// test comes first, so once the pages are filled they are not reset again.
void RewardsHud::Update() {
  if (!rewardsShown && DuelSession::Instance().rewards()) ShowRewards();
}

// Only swaps the spinner for the error text. Update keeps polling, so a late answer still reaches
// ShowRewards, which hides the error again.
void RewardsHud::ShowErrorIfNoRewards() {
  if (rewardsShown) return;
  SetActive(spinner, false);
  SetActive(textError, true);
}

void RewardsHud::ShowRewards() {
  // The local shared_ptr keeps this answer alive while it is read, even if the session's pointer
  // is replaced meanwhile.
  const std::shared_ptr<const MatchCompletedRewardsDto> rewards = DuelSession::Instance().rewards();
  if (!rewards) return;
  SetText(textBlueprints, Format("x{0}", rewards->blueprints()));
  // The format has a section each for positive, negative and zero: 12 gives "+12", -5 gives "-5"
  // and 0 gives "0".
  SetText(textTrophies, Format("{0:+#;-#;0}", rewards->trophies()));
  // Widening the first term makes the whole sum 64-bit, as the additions run left to right. Parts
  // of 1000, 500, 200, 100 and 50 give 1850.
  const int64_t total = int64_t{rewards->money()} + rewards->raceswonmoney() + rewards->timediffmoney() +
                        rewards->checkpointswonmoney() + rewards->perfectstartmoney();
  SetText(textMoneyTotal, Format("{0}", total));
  SetText(textMoney, Format("{0}", rewards->money()));
  SetText(textMoneyRacesWon, Format("{0}", rewards->raceswonmoney()));
  SetText(textMoneyTimeDiff, Format("{0}", rewards->timediffmoney()));
  SetText(textMoneyCheckpointsWon, Format("{0}", rewards->checkpointswonmoney()));
  SetText(textMoneyPerfectStart, Format("{0}", rewards->perfectstartmoney()));

  SetActive(textProgress, true);
  // From here on Update stops polling, the error timer has no effect and ShowPage turns pages
  // instead of leaving.
  rewardsShown = true;
  SetActive(panelMoney, true);
  SetActive(panelTrophies, false);
  SetActive(panelBlueprints, false);
  SetActive(spinner, false);
  SetActive(textError, false);

  // The part picks the picture and caption of the blueprints page. They are set after a lost duel
  // too, where ShowPage does not open that page. A part other than ENGINE or GEARBOX falls to the
  // suspension look.
  switch (rewards->part()) {
    case ENGINE:
      if (blueprintImage) blueprintImage->SetTexture(engineBlueprints);
      SetText(textBlueprintsLabel, "Engine Blueprints");
      break;
    case GEARBOX:
      if (blueprintImage) blueprintImage->SetTexture(gearboxBlueprints);
      SetText(textBlueprintsLabel, "Gearbox Blueprints");
      break;
    default:
      if (blueprintImage) blueprintImage->SetTexture(shocksBlueprints);
      SetText(textBlueprintsLabel, "Suspension Blueprints");
      break;
  }
}

// ----- Fades

std::vector<engine::Image*> RewardsHud::MoneyImages() const {
  // Gathers raw pointers for one immediate Fade call and drops empty references, since Fade
  // dereferences each entry unchecked. The pointers are not meant to be stored.
  std::vector<engine::Image*> out;
  for (const engine::Ref<engine::Image>& image : moneyImages) {
    if (image) out.push_back(image.get());
  }
  return out;
}

std::vector<engine::Text*> RewardsHud::MoneyTexts() const {
  std::vector<engine::Text*> out;
  for (const engine::Ref<engine::Text>& text : moneyTexts) {
    if (text) out.push_back(text.get());
  }
  return out;
}

std::vector<engine::Text*> RewardsHud::BlueprintTexts() const {
  std::vector<engine::Text*> out;
  for (const engine::Ref<engine::Text>& text : {textBlueprints, textBlueprintsLabel}) {
    if (text) out.push_back(text.get());
  }
  return out;
}

// Images fade from the alpha they have now, while texts are first put at the opposite end: a fade
// to 1 starts them at 0, and a fade to 0 starts them at 1.
void RewardsHud::Fade(const std::vector<engine::Image*>& images, const std::vector<engine::Text*>& texts, float alpha) {
  // A fade replaces the one still running on the same widget.
  for (engine::Image* image : images) {
    engine::Tweens::Kill(*image);
    engine::Tweens::Fade(*image, alpha, animationDuration);
  }
  for (engine::Text* text : texts) {
    engine::Tweens::Kill(*text);
    engine::Tweens::Fade(*text, alpha, animationDuration).From(1.0f - alpha);
  }
}

void RewardsHud::FadeIn(const std::vector<engine::Image*>& images, const std::vector<engine::Text*>& texts) {
  Fade(images, texts, 1.0f);
}

void RewardsHud::FadeOut(const std::vector<engine::Image*>& images, const std::vector<engine::Text*>& texts) {
  Fade(images, texts, 0.0f);
}

// Separate from Fade because the blueprint picture is a RawImage, which does not fit the Image
// list.
void RewardsHud::FadeBlueprintImage(float alpha) {
  if (engine::RawImage* image = blueprintImage.get()) {
    engine::Tweens::Kill(*image);
    engine::Tweens::Fade(*image, alpha, animationDuration);
  }
}

// ----- Pages

void RewardsHud::OnLeaveClicked() {
  // After a win `page` goes 0, 1, 2 and the third press makes it 3, which leaves; after a loss the
  // second press makes it 2 and leaves. Leaving sets `leaving`, so `page` grows no further.
  if (leaving) return;
  page += 1;
  ShowPage(page, false);
}

void RewardsHud::OnResultsClick() {
  if (leaving) return;
  // Back on the first page swaps this object for the results screen. `page` stays 0 and the panels
  // are put back to the money page, so reopening starts there.
  if (page == 0) {
    gameObject().SetActive(false);
    SetActive(resultsView, true);
    SetActive(panelMoney, true);
    SetActive(panelTrophies, false);
    SetActive(panelBlueprints, false);
    return;
  }
  page -= 1;
  ShowPage(page, true);
}

// `shown` is the page to arrive at and `back` tells which neighbour is being left. Pages are
// hidden by alpha, not by switching their panels off, so each case must fade out the page it comes
// from.
void RewardsHud::ShowPage(int shown, bool back) {
  engine::Log::Info(Format("Current page {0}", shown));
  if (!rewardsShown) {
    // No rewards to page through: the buttons lead to the hub.
    leaving = true;
    engine::SceneManager::LoadScene("Initial");
    return;
  }
  const bool won = PlayerWon();
  std::vector<engine::Image*> trophyImages;
  if (trophyImage) trophyImages.push_back(trophyImage.get());
  std::vector<engine::Text*> trophyTexts;
  if (textTrophies) trophyTexts.push_back(textTrophies.get());
  switch (shown) {
    case 0:
      FadeIn(MoneyImages(), MoneyTexts());
      FadeOut(trophyImages, trophyTexts);
      SetText(textProgress, won ? "1/3" : "1/2");
      SetText(textNext, "NEXT");
      break;
    case 1:
      // The trophies page has two neighbours: going back the blueprints must vanish, going forward
      // the money must.
      if (back) {
        FadeOut({}, BlueprintTexts());
        FadeBlueprintImage(0.0f);
      } else {
        FadeOut(MoneyImages(), MoneyTexts());
      }
      SetActive(panelTrophies, true);
      FadeIn(trophyImages, trophyTexts);
      SetText(textProgress, won ? "2/3" : "2/2");
      SetText(textNext, won ? "NEXT" : "LEAVE");
      break;
    case 2:
      // Without a win there is no third page, so a press on the trophies page's LEAVE button
      // arrives here and leaves.
      if (!won) {
        Leave();
        break;
      }
      FadeOut(trophyImages, trophyTexts);
      SetActive(panelBlueprints, true);
      FadeIn({}, BlueprintTexts());
      FadeBlueprintImage(1.0f);
      SetText(textProgress, "3/3");
      SetText(textNext, "LEAVE");
      break;
    default:
      Leave();
      break;
  }
}

// Chooses between loading the hub directly and darkening the screen for an advert first. `leaving`
// is set before anything else, so presses during the fade cannot start a second exit.
void RewardsHud::Leave() {
  leaving = true;
  const int period = gameplaySettings ? gameplaySettings->interstitialAdPeriod : 0;
  if (DuelSession::firstRewardsLeave) {
    // The first rewards of a run never end in an advert.
    DuelSession::firstRewardsLeave = false;
    engine::SceneManager::LoadScene("Initial");
  } else if (period == 0 || DuelSession::rewardsLeaveCount % period == 0) {
    if (engine::Image* overlay = darkOverlay.get()) {
      overlay->gameObject().SetActive(true);
      engine::Tweens::Fade(*overlay, 1.0f, darkOverlayFadeInTime);
    }
    // The delay equals the overlay's fade time, so the advert is asked for once the screen is
    // dark.
    engine::Ref<RewardsHud> self(this);
    Invoke("ShowInterstitial", darkOverlayFadeInTime, [self] {
      if (self) self->ShowInterstitial();
    });
  } else {
    engine::SceneManager::LoadScene("Initial");
  }
  // Counted on every path and after the test, so the test sees the number of earlier leaves.
  DuelSession::rewardsLeaveCount += 1;
}

void RewardsHud::ShowInterstitial() {
  const std::shared_ptr<platform::Adverts> adverts = platform::Services::adverts();
  // Both handlers are subscribed before Show is called, so an answer given during that call is not
  // missed.
  engine::Ref<RewardsHud> self(this);
  // The menu loads behind the running advert, or at once when it cannot play.
  advertListener_ += adverts->onStart.Subscribe([self](const std::string&) {
    if (self) self->LeaveForTheHub();
  });
  advertListener_ += adverts->onError.Subscribe([self](const std::string& message) {
    engine::Log::Warning("The interstitial advert did not play: " + message);
    if (self) self->LeaveForTheHub();
  });
  adverts->Show(platform::placements::kInterstitialVideo);
}

// Dropping both subscriptions first keeps a later start or error event from loading the scene a
// second time.
void RewardsHud::LeaveForTheHub() {
  advertListener_.Clear();
  engine::SceneManager::LoadScene("Initial");
}

// ----- The pages' widgets

namespace {

// A missing file or field keeps the default from the class. A bad record throws TuningError, which
// BuildRewardsPages catches; fields read before the throw keep their new values.
void LoadRewardsTuning(RewardsHud& hud) {
  const std::filesystem::path file = engine::TuningFolder() / "RewardsHud.json";
  if (!std::filesystem::exists(file)) return;
  const nlohmann::json json = engine::LoadTuningJson(file);
  const engine::TuningReader r(json, file.string());
  r.Optional("darkOverlayFadeInTime", hud.darkOverlayFadeInTime);
  r.Optional("animationOffsetX", hud.animationOffsetX);
  r.Optional("animationDuration", hud.animationDuration);
  r.Optional("errorTextTime", hud.errorTextTime);
  auto texture = [&r](const char* field, std::shared_ptr<engine::Texture>& out) {
    std::string path;
    r.Optional(field, path);
    // No path given leaves the texture as it was, whereas a path that fails to load sets it to
    // null and logs a warning.
    if (path.empty()) return;
    out = engine::Resources::LoadTexture(path);
    if (!out) engine::Log::Warning("{}: no texture '{}'", r.file(), path);
  };
  texture("shocksBlueprints", hud.shocksBlueprints);
  texture("engineBlueprints", hud.engineBlueprints);
  texture("gearboxBlueprints", hud.gearboxBlueprints);
}

// Ties a button to a member function. A layout without that button is accepted, and the handler
// runs only while the target still exists.
template <class T>
void OnClick(const engine::UiLayoutObjects& ui, const char* path, T& target, void (T::*handler)()) {
  engine::Button* button = ui.Get<engine::Button>(path);
  if (!button) return;
  engine::Ref<T> ref(&target);
  button->onClick.AddListener(target, [ref, handler] {
    if (ref) ((*ref).*handler)();
  });
}

}  // namespace

RewardsHud& BuildRewardsPages(const engine::UiLayoutObjects& canvas, engine::GameObject* resultsView) {
  engine::GameObject& object = canvas.root() ? *canvas.root() : engine::GameObject::Create("Rewards");
  RewardsHud& hud = object.AddComponent<RewardsHud>();
  // Hidden until the results screen's Rewards button opens them.
  object.SetActive(false);
  hud.resultsView = resultsView;
  try {
    LoadRewardsTuning(hud);
  } catch (const engine::TuningError& e) {
    // The defaults stand in for a bad record.
    engine::Log::Error("Rewards: {}", e.what());
  }
  // Without a layout root the component sits on a fresh object with no widgets bound, which the
  // null checks in the methods above allow for.
  if (!canvas.root()) return hud;

  auto text = [&canvas](const char* path) { return engine::Ref<engine::Text>(canvas.Get<engine::Text>(path)); };
  hud.textMoneyTotal = text("panelMoney/textMoneyTotal");
  hud.textMoney = text("panelMoney/textMoney");
  hud.textMoneyRacesWon = text("panelMoney/textMoneyRacesWon");
  hud.textMoneyTimeDiff = text("panelMoney/textMoneyTimeDiff");
  hud.textMoneyCheckpointsWon = text("panelMoney/textMoneyCheckpointsWon");
  hud.textMoneyPerfectStart = text("panelMoney/textMoneyPerfectStart");
  hud.textTrophies = text("panelTrophies/textTrophies");
  hud.textBlueprints = text("panelBlueprints/textBlueprints");
  hud.textBlueprintsLabel = text("panelBlueprints/textBlueprintsLabel");
  hud.textNext = text("buttonNext/Text");
  hud.textError = text("textError");
  hud.textProgress = text("textProgress");
  hud.spinner = canvas.GetObject("spinner");
  if (hud.spinner) hud.spinner->AddComponent<ImageRotation>().rotateSpeed = -270;
  hud.darkOverlay = canvas.Get<engine::Image>("darkOverlay");
  hud.blueprintImage = canvas.Get<engine::RawImage>("panelBlueprints/blueprintImage");
  hud.panelMoney = canvas.GetObject("panelMoney");
  hud.panelTrophies = canvas.GetObject("panelTrophies");
  hud.panelBlueprints = canvas.GetObject("panelBlueprints");
  hud.trophyImage = canvas.Get<engine::Image>("panelTrophies/trophyImage");
  // The money page fades as a whole: its icon, and every text on it (labels and figures).
  if (engine::GameObject* money = hud.panelMoney.get()) {
    std::vector<engine::Image*> images;
    money->GetComponentsInChildren<engine::Image>(images, true);
    for (engine::Image* image : images) hud.moneyImages.emplace_back(image);
    std::vector<engine::Text*> texts;
    money->GetComponentsInChildren<engine::Text>(texts, true);
    for (engine::Text* label : texts) hud.moneyTexts.emplace_back(label);
  }
  OnClick(canvas, "buttonNext", hud, &RewardsHud::OnLeaveClicked);
  OnClick(canvas, "buttonBack", hud, &RewardsHud::OnResultsClick);
  return hud;
}

}  // namespace kolvex
