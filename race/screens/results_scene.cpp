#include "race/screens/results_scene.h"

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/tuning.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"
#include "frontend/rewards_hud.h"
#include "race/screens/duel_results.h"
#include "race/screens/race_results.h"
#include "race/screens/rematch_controller.h"
#include "race/tutorial_controller.h"
#include "vehicle/presentation/car_presentation.h"
#include "vehicle/presentation/presentation_assets.h"

namespace kolvex {

namespace {

engine::UiLayoutObjects BuildLayout(const char* name) {
  try {
    return engine::UiLayout::Load(name).BuildCanvas();
  } catch (const engine::TuningError& e) {
    engine::Log::Error("Results screens: {}", e.what());
    return {};
  }
}

// The texts at these paths that exist.
std::vector<engine::Ref<engine::Text>> Texts(const engine::UiLayoutObjects& ui,
                                             std::initializer_list<const char*> paths) {
  std::vector<engine::Ref<engine::Text>> out;
  for (const char* path : paths) {
    if (engine::Text* text = ui.Get<engine::Text>(path)) out.emplace_back(text);
  }
  return out;
}

template <class T>
void OnClick(const engine::UiLayoutObjects& ui, const char* path, T& target, void (T::*handler)()) {
  engine::Button* button = ui.Get<engine::Button>(path);
  if (!button) return;
  engine::Ref<T> ref(&target);
  button->onClick.AddListener(target, [ref, handler] {
    if (ref) ((*ref).*handler)();
  });
}

TutorialController& BuildTutorialLayer() {
  const engine::UiLayoutObjects ui = BuildLayout("Tutorial");
  engine::GameObject& object = ui.root() ? *ui.root() : engine::GameObject::Create("Tutorial");
  TutorialController& tutorial = object.AddComponent<TutorialController>();
  if (!ui.root()) return tutorial;
  tutorial.overlayPanel = ui.GetObject("overlayPanel");
  tutorial.gradient = ui.GetObject("overlayPanel/gradient");
  tutorial.text = ui.Get<engine::Text>("overlayPanel/balloon/text");
  if (engine::GameObject* balloon = ui.GetObject("overlayPanel/balloon")) {
    tutorial.balloonTransform = dynamic_cast<engine::RectTransform*>(&balloon->transform());
  }
  tutorial.buttonNextContainer = ui.GetObject("overlayPanel/balloon/buttonNextContainer");
  tutorial.skipButton = ui.GetObject("overlayPanel/skipButton");
  OnClick(ui, "overlayPanel/balloon/buttonNextContainer/GotIt", tutorial, &TutorialController::OnGotItClicked);
  return tutorial;
}

// The rewards pages (frontend/rewards_hud.h), and the still win banner the duel results put on
// them. Back on their first page returns to the duel results, which are linked in when built.
RewardsHud& BuildRewards(engine::GameObject*& youWinTextStatic) {
  const engine::UiLayoutObjects ui = BuildLayout("Rewards");
  RewardsHud& rewards = BuildRewardsPages(ui, nullptr);
  if (ui.root()) youWinTextStatic = ui.GetObject("youWinTextStatic");
  return rewards;
}

DuelResultsHud& BuildDuelResults(RewardsHud& rewards, engine::GameObject* youWinTextStatic) {
  const engine::UiLayoutObjects ui = BuildLayout("DuelResults");
  engine::GameObject& object = ui.root() ? *ui.root() : engine::GameObject::Create("DuelResults");
  DuelResultsHud& hud = object.AddComponent<DuelResultsHud>();
  object.SetActive(false);
  try {
    LoadDuelResultsTuning(hud);
  } catch (const engine::TuningError& e) {
    engine::Log::Error("Duel results: {}", e.what());
  }
  hud.rewardsView = &rewards.gameObject();
  hud.youWinTextStatic = youWinTextStatic;
  rewards.resultsView = &object;
  if (!ui.root()) return hud;

  auto text = [&ui](const char* path) { return engine::Ref<engine::Text>(ui.Get<engine::Text>(path)); };
  hud.duelText = text("duelText");
  hud.outcomeText = text("outcomeText");
  hud.opponentNameText = text("opponentNameText");
  hud.playerLabelText = text("playerLabelText");
  hud.playerTotalTimeText = text("playerTotalTimeText");
  hud.opponentTotalTimeText = text("opponentTotalTimeText");
  hud.diffLabelText = text("diffLabelText");
  hud.diffTotalText = text("diffTotalText");
  hud.race1Text = text("race1Text");
  hud.playerRace1TimeText = text("playerRace1TimeText");
  hud.opponentRace1TimeText = text("opponentRace1TimeText");
  hud.diffRace1Text = text("diffRace1Text");
  hud.race2Text = text("race2Text");
  hud.playerRace2TimeText = text("playerRace2TimeText");
  hud.opponentRace2TimeText = text("opponentRace2TimeText");
  hud.diffRace2Text = text("diffRace2Text");
  hud.newRecord1 = text("newRecord1");
  hud.newRecord2 = text("newRecord2");
  hud.textRewards = text("buttonRewards/Text");
  hud.buttonRewards = ui.Get<engine::Image>("buttonRewards");
  hud.buttonRematch = ui.Get<engine::Image>("buttonRematch");
  hud.divider = ui.Get<engine::Image>("divider");
  hud.darkOverlay = ui.Get<engine::Image>("darkOverlay");
  hud.youWinText = ui.GetObject("youWinText");
  hud.animationTexts =
      Texts(ui, {"duelText", "outcomeText", "opponentNameText", "playerLabelText", "playerTotalTimeText",
                 "opponentTotalTimeText", "diffLabelText", "diffTotalText", "race1Text", "playerRace1TimeText",
                 "opponentRace1TimeText", "diffRace1Text", "race2Text", "playerRace2TimeText",
                 "opponentRace2TimeText", "diffRace2Text", "newRecord1", "newRecord2"});

  if (engine::GameObject* area = ui.GetObject("confetti")) {
    hud.confetti = area;
    if (auto* rt = dynamic_cast<engine::RectTransform*>(&area->transform())) {
      CreateConfettiGenerator(PresentationAssets::Current(), *rt, nullptr, engine::Camera::main());
    }
  }
  if (engine::GameObject* offer = ui.GetObject("rematchController")) {
    RematchController& rematch = offer->AddComponent<RematchController>();
    if (engine::Button* button = ui.Get<engine::Button>("buttonRematch")) rematch.buttonRematch.emplace_back(button);
    if (engine::Text* label = ui.Get<engine::Text>("buttonRematch/Text")) rematch.textRematch.emplace_back(label);
    hud.rematchController = rematch;
  }
  OnClick(ui, "buttonRewards", hud, &DuelResultsHud::OnRewardsClicked);
  OnClick(ui, "buttonReplay", hud, &DuelResultsHud::OnReplayClick);
  return hud;
}

}  // namespace

RaceResultsHud& BuildResultsScreens() {
  const engine::UiLayoutObjects ui = BuildLayout("RaceResults");
  engine::GameObject& object = engine::GameObject::Create("RaceResults");
  RaceResultsHud& hud = object.AddComponent<RaceResultsHud>();
  try {
    LoadRaceResultsTuning(hud);
  } catch (const engine::TuningError& e) {
    // The defaults stand in for a bad record; the duel is concluded all the same.
    engine::Log::Error("Race results: {}", e.what());
  }
  engine::GameObject* youWinTextStatic = nullptr;
  RewardsHud& rewards = BuildRewards(youWinTextStatic);
  hud.resultsView = BuildDuelResults(rewards, youWinTextStatic);
  BuildTutorialLayer();
  if (!ui.root()) return hud;

  hud.canvas = ui.root();
  auto text = [&ui](const char* path) { return engine::Ref<engine::Text>(ui.Get<engine::Text>(path)); };
  hud.raceNumberText = text("header/raceNumberText");
  hud.outcomeText = text("header/outcomeText");
  hud.waitingForText = text("waitingForText");
  hud.finalResultsInText = text("finalResultsInText");
  hud.opponentTimeLabel = text("opponentTimeLabel");
  hud.opponentTimeText = text("opponentTimeText");
  hud.playerTimeLabel = text("playerTimeLabel");
  hud.playerTimeText = text("playerTimeText");
  hud.newPersonalBest = text("newPersonalBest");
  hud.differenceLabel = text("differenceLabel");
  hud.differenceText = text("differenceText");
  hud.imageDivider = ui.Get<engine::Image>("imageDivider");
  hud.waitingView = ui.GetObject("waitingView");
  hud.darkOverlayImage = ui.Get<engine::Image>("darkOverlayImage");
  hud.animationTexts =
      Texts(ui, {"header/raceNumberText", "header/outcomeText", "waitingForText", "finalResultsInText",
                 "opponentTimeLabel", "opponentTimeText", "playerTimeLabel", "playerTimeText", "newPersonalBest",
                 "differenceLabel", "differenceText"});
  return hud;
}

}  // namespace kolvex
