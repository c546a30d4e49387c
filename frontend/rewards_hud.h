#pragma once
// The post-duel rewards pages (`RewardsHud`), opened by the duel results screen's Rewards
// button: money (the total and its five parts), trophies, and, when the player won, the
// blueprints of one car part. The rewards are the backend's answer to the duel report, which the
// API client stores into `DuelSession.rewards` on its worker thread, so the pages may open before
// it has come: they wait (spinner), say "Rewards could not be loaded" after `errorTextTime`, and
// show the rewards whenever they arrive.
//
// Next pages forward, Back pages back (from the first page, back to the results). Leaving the
// last page goes to "Initial"; every `interstitialAdPeriod` leaves (every leave after the first
// with period 0) the "InterstitialVideo" advert is asked for first, and its start or its error
// loads "Initial" behind it. The first leave of a run never shows an advert. Once leaving, the
// buttons do nothing.

#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"

namespace engine {
class GameObject;
class Image;
class RawImage;
class Text;
class Texture;
class UiLayoutObjects;
}  // namespace engine

namespace kolvex {

struct GameplaySettings;

class RewardsHud : public engine::Component {
 public:
  static constexpr const char* kErrorText = "Rewards could not be loaded";

  // ----- Set in the scene (resources/ui/Rewards.json, resources/tuning/RewardsHud.json).
  float darkOverlayFadeInTime = 0.3f;
  float animationOffsetX = 40;
  float animationDuration = 0.3f;
  float errorTextTime = 3;
  engine::Ref<engine::Text> textBlueprints, textBlueprintsLabel, textTrophies;
  engine::Ref<engine::Text> textMoneyTotal, textMoney, textMoneyRacesWon, textMoneyTimeDiff,
      textMoneyCheckpointsWon, textMoneyPerfectStart;
  // Caption of the next (or leave) button.
  engine::Ref<engine::Text> textNext;
  engine::Ref<engine::Text> textError;
  // The duel results screen, shown again by Back on the first page.
  engine::Ref<engine::GameObject> resultsView;
  engine::Ref<engine::GameObject> spinner;
  engine::Ref<engine::Image> darkOverlay;
  engine::Ref<engine::RawImage> blueprintImage;
  std::shared_ptr<engine::Texture> shocksBlueprints, engineBlueprints, gearboxBlueprints;
  engine::Ref<engine::GameObject> panelMoney, panelTrophies, panelBlueprints;
  // The page counter ("1/3").
  engine::Ref<engine::Text> textProgress;
  // What fades on the money page.
  std::vector<engine::Ref<engine::Image>> moneyImages;
  std::vector<engine::Ref<engine::Text>> moneyTexts;
  engine::Ref<engine::Image> trophyImage;
  std::shared_ptr<const GameplaySettings> gameplaySettings;

  // ----- Run-time state.
  // The rewards are on the pages.
  bool rewardsShown = false;
  // 0 money, 1 trophies, 2 blueprints.
  int page = 0;
  // The last page was left: the pages take no more presses.
  bool leaving = false;

  // The next (or leave) button.
  void OnLeaveClicked();
  // The back button.
  void OnResultsClick();

  void Start() override;
  void Update() override;

 private:
  bool PlayerWon() const;
  void ShowRewards();
  void ShowPage(int shown, bool back);
  void FadeIn(const std::vector<engine::Image*>& images, const std::vector<engine::Text*>& texts);
  void FadeOut(const std::vector<engine::Image*>& images, const std::vector<engine::Text*>& texts);
  void Fade(const std::vector<engine::Image*>& images, const std::vector<engine::Text*>& texts, float alpha);
  void FadeBlueprintImage(float alpha);
  std::vector<engine::Image*> MoneyImages() const;
  std::vector<engine::Text*> MoneyTexts() const;
  std::vector<engine::Text*> BlueprintTexts() const;
  void Leave();
  void ShowInterstitial();
  void ShowErrorIfNoRewards();
  void LeaveForTheHub();

  engine::SubscriptionSet advertListener_;
};

// Binds a `RewardsHud` to the rewards pages' widgets, built from resources/ui/Rewards.json as
// `canvas`, with its editor values from resources/tuning/RewardsHud.json; `resultsView` is the
// duel results screen that Back on the first page shows again.
RewardsHud& BuildRewardsPages(const engine::UiLayoutObjects& canvas, engine::GameObject* resultsView);

}  // namespace kolvex
