/*
 * Builds the screens that follow a race from their layouts and links them: race results, duel
 * results with the rematch offer, rewards pages and the tutorial layer. BuildResultsScreens is the
 * way in. It builds the rewards first, because the duel results need a reference to them, and then
 * gives the duel results to the race results. A layout or tuning record that raises a TuningError
 * is logged and the build goes on, so the components exist even when their widgets are absent.
 * Code that uses a widget therefore has to allow for an empty reference.
 */
#include "race/screens/results_scene.h"

#include <string>
#include <vector>

#include "backend/api_client.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/resources.h"
#include "engine/tuning.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"
#include "frontend/rewards_hud.h"
#include "race/screens/duel_role.h"
#include "race/screens/race_hud.h"
#include "race/screens/duel_results.h"
#include "race/screens/race_results.h"
#include "race/screens/rematch_controller.h"
#include "race/tutorial_controller.h"
#include "vehicle/presentation/car_presentation.h"
#include "vehicle/presentation/presentation_assets.h"

namespace kolvex {

namespace {

// On a bad layout the result is empty and its root() is null. The builders test for that and
// return their component without widgets. Errors other than TuningError are passed on to the
// caller.
engine::UiLayoutObjects BuildLayout(const char* name) {
  try {
    return engine::UiLayout::Shared(name)->BuildCanvas();
  } catch (const engine::TuningError& e) {
    engine::Log::Error("Results screens: {}", e.what());
    return {};
  }
}

// The texts at these paths that exist.
std::vector<engine::Ref<engine::Text>> Texts(const engine::UiLayoutObjects& ui,
                                             std::initializer_list<const char*> paths) {
  // Paths without a text are left out rather than stored as empty entries, so a position in the
  // result need not match the position in the list of paths.
  std::vector<engine::Ref<engine::Text>> out;
  for (const char* path : paths) {
    if (engine::Text* text = ui.Get<engine::Text>(path)) out.emplace_back(text);
  }
  return out;
}

// Connects a button to a method without arguments on any component type. A button that the layout
// lacks is skipped. The handler goes through a Ref, so a click after the target has gone does
// nothing.
template <class T>
void OnClick(const engine::UiLayoutObjects& ui, const char* path, T& target, void (T::*handler)()) {
  engine::Button* button = ui.Get<engine::Button>(path);
  if (!button) return;
  engine::Ref<T> ref(&target);
  button->onClick.AddListener(target, [ref, handler] {
    if (ref) ((*ref).*handler)();
  });
}

TutorialController& BuildTutorialLayer(RaceUI* raceUI, DuelRole* duelRole) {
  const engine::UiLayoutObjects ui = BuildLayout("Tutorial");
  // Without a layout an empty object carries the component, so there is still one to return.
  engine::GameObject& object = ui.root() ? *ui.root() : engine::GameObject::Create("Tutorial");
  TutorialController& tutorial = object.AddComponent<TutorialController>();
  try {
    LoadTutorialTuning(tutorial);
  } catch (const engine::TuningError& e) {
    // The defaults stand in for a bad record.
    engine::Log::Error("Tutorial: {}", e.what());
  }
  // The backend client and the race HUD, which stand above the race.
  tutorial.backend.UpdateUser = [](const UserDto& flags, TutorialController::Backend::OnUser ok,
                                   TutorialController::Backend::OnError fail) {
    ApiClient::UpdateUser(flags, std::move(ok), std::move(fail));
  };
  // The tutorial gets its backend calls as function members filled in here; the callbacks are
  // moved through to ApiClient unchanged.
  tutorial.backend.GetTrackReplay = [](float time, const std::string& track, TutorialController::Backend::OnReplay ok,
                                       TutorialController::Backend::OnError fail) {
    ApiClient::GetTrackReplay(time, track, std::move(ok), std::move(fail));
  };
  // The HUD may not exist yet when this layer is built. An empty reference is looked up at the
  // time of the call and then kept in the capture, which is why the lambda is mutable.
  tutorial.hideRaceCountdownText = [hud = engine::Ref<RaceUI>(raceUI)]() mutable {
    if (!hud) hud = engine::FindObjectOfType<RaceUI>(true);
    if (hud) hud->HideCountdownText();
  };
  if (duelRole) tutorial.duelRole = &duelRole->gameObject();
  for (int i = 0; i < 3; ++i) {
    // Index i holds the sprite numbered i + 1, so leftBackgroundSprite[0] is BalloonLeft1 and
    // leftBackgroundSprite[2] is BalloonLeft3.
    const std::string lines = std::to_string(i + 1);
    tutorial.leftBackgroundSprite[i] = engine::Resources::LoadSprite("ui/sprites/BalloonLeft" + lines);
    tutorial.midBackgroundSprite[i] = engine::Resources::LoadSprite("ui/sprites/BalloonMid" + lines);
    tutorial.rightBackgroundSprite[i] = engine::Resources::LoadSprite("ui/sprites/BalloonRight" + lines);
  }
  // What is set above does not depend on the layout; everything below looks widgets up in it.
  if (!ui.root()) return tutorial;

  // Gives an empty reference for a path that the layout does not have, instead of passing a null
  // object on.
  auto rect = [&ui](const char* path) {
    engine::GameObject* o = ui.GetObject(path);
    return engine::Ref<engine::RectTransform>(o ? engine::RectTransform::Of(*o) : nullptr);
  };
  constexpr const char* kImages = "overlayPanel/balloon/tutorialContainer/imageContainer";
  // The string form is there to append child names to; the plain constant goes to rect() as it is.
  const std::string images = kImages;
  tutorial.overlayPanel = ui.GetObject("overlayPanel");
  tutorial.darkOverlayImage = ui.Get<engine::Image>("overlayPanel/darkOverlayImage");
  tutorial.gradient = ui.GetObject("overlayPanel/gradient");
  tutorial.tailImage = ui.GetObject("overlayPanel/tailImage");
  tutorial.headImage = ui.GetObject("overlayPanel/headImage");
  tutorial.balloonTransform = rect("overlayPanel/balloon");
  tutorial.tutorialContainer = rect("overlayPanel/balloon/tutorialContainer");
  tutorial.imageContainer = rect(kImages);
  tutorial.imageLeftBackground = ui.Get<engine::Image>(images + "/imageLeftBackground");
  tutorial.imageMidBackground = ui.Get<engine::Image>(images + "/imageMidBackground");
  tutorial.imageRightBackground = ui.Get<engine::Image>(images + "/imageRightBackground");
  // The joined path is a temporary that lives until the end of this statement. That is long
  // enough, because rect() uses the pointer only during the call.
  tutorial.leftBackgroundRect = rect((images + "/imageLeftBackground").c_str());
  tutorial.midBackgroundRect = rect((images + "/imageMidBackground").c_str());
  tutorial.rightBackgroundRect = rect((images + "/imageRightBackground").c_str());
  tutorial.text = ui.Get<engine::Text>(images + "/text");
  // The balloon is made as wide as its longest line: nothing wraps.
  if (tutorial.text) tutorial.text->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
  // The same layout object is kept twice, here as a game object and on the next line as its
  // rectangle.
  tutorial.buttonNextContainer = ui.GetObject("overlayPanel/balloon/tutorialContainer/buttonNextContainer");
  tutorial.buttonContainer = rect("overlayPanel/balloon/tutorialContainer/buttonNextContainer");
  tutorial.skipButton = ui.GetObject("overlayPanel/skipButton");
  tutorial.imageFinger = ui.Get<engine::Image>("imageFinger");
  tutorial.resumingInText = ui.GetObject("resumingInText");
  tutorial.countdownText = ui.Get<engine::Text>("countdownText");
  // Collects the texts that get the HUD material further down. Entries may be empty here, so that
  // loop tests each one.
  std::vector<engine::Ref<engine::Text>> outlined{ui.Get<engine::Text>("resumingInText"), tutorial.countdownText};
  for (const char* label : {"steerText", "brakeText", "throttleText"}) {
    const std::string path = std::string("controlInstructions/") + label;
    // Unlike the list of outlined texts, this one takes in only objects that exist.
    if (engine::GameObject* o = ui.GetObject(path)) tutorial.controlInstructions.emplace_back(o);
    outlined.emplace_back(ui.Get<engine::Text>(path));
  }
  // Over the race, in the HUD's outlined letters.
  if (std::shared_ptr<engine::Material> hudText = PresentationAssets::Current().Material("HudText")) {
    // Reached only when the material was found; otherwise the texts keep the one they have.
    for (const engine::Ref<engine::Text>& t : outlined) {
      if (t) t->material = hudText;
    }
  }
  OnClick(ui, "overlayPanel/balloon/tutorialContainer/buttonNextContainer/GotIt", tutorial,
          &TutorialController::OnGotItClicked);
  OnClick(ui, "overlayPanel/skipButton", tutorial, &TutorialController::OnSkipClicked);
  return tutorial;
}

// The rewards pages (frontend/rewards_hud.h), and the still win banner the duel results put on
// them. Back on their first page returns to the duel results, which are linked in when built.
RewardsHud& BuildRewards(engine::GameObject*& youWinTextStatic) {
  const engine::UiLayoutObjects ui = BuildLayout("Rewards");
  RewardsHud& rewards = BuildRewardsPages(ui, nullptr);
  // Without a layout the caller's pointer keeps the null it was set to, and the duel results get
  // no still banner.
  if (ui.root()) youWinTextStatic = ui.GetObject("youWinTextStatic");
  return rewards;
}

DuelResultsHud& BuildDuelResults(RewardsHud& rewards, engine::GameObject* youWinTextStatic) {
  const engine::UiLayoutObjects ui = BuildLayout("DuelResults");
  engine::GameObject& object = ui.root() ? *ui.root() : engine::GameObject::Create("DuelResults");
  DuelResultsHud& hud = object.AddComponent<DuelResultsHud>();
  // Switched off at once, while the widgets are still being connected. Nothing in this builder
  // switches it on again.
  object.SetActive(false);
  try {
    LoadDuelResultsTuning(hud);
  } catch (const engine::TuningError& e) {
    engine::Log::Error("Duel results: {}", e.what());
  }
  // The two screens point at each other, so the player can go forward to the rewards and back. The
  // links are made before the layout is tested, so they hold without widgets too.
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
  // The same texts once more as a list, in the order given here, without those that the layout
  // lacks.
  hud.animationTexts =
      Texts(ui, {"duelText", "outcomeText", "opponentNameText", "playerLabelText", "playerTotalTimeText",
                 "opponentTotalTimeText", "diffLabelText", "diffTotalText", "race1Text", "playerRace1TimeText",
                 "opponentRace1TimeText", "diffRace1Text", "race2Text", "playerRace2TimeText",
                 "opponentRace2TimeText", "diffRace2Text", "newRecord1", "newRecord2"});

  if (engine::GameObject* area = ui.GetObject("confetti")) {
    hud.confetti = area;
    // The confetti is placed in a layout rectangle, so an area with a plain transform gets no
    // generator.
    if (auto* rt = dynamic_cast<engine::RectTransform*>(&area->transform())) {
      CreateConfettiGenerator(PresentationAssets::Current(), *rt, nullptr, engine::Camera::main());
    }
  }
  // The offer depends on this object in the layout. Without it the Rematch button has no click
  // handler and hud.rematchController stays empty.
  if (engine::GameObject* offer = ui.GetObject("rematchController")) {
    RematchController& rematch = offer->AddComponent<RematchController>();
    try {
      LoadRematchTuning(rematch);
    } catch (const engine::TuningError& e) {
      // A bad record does not stop the duel results. The offer goes on with the values read before
      // the bad field and the defaults for the rest.
      engine::Log::Error("Rematch: {}", e.what());
    }
    // The controller takes any number of buttons and texts; this layout supplies at most one of
    // each.
    if (engine::Button* button = ui.Get<engine::Button>("buttonRematch")) rematch.buttonRematch.emplace_back(button);
    if (engine::Text* label = ui.Get<engine::Text>("buttonRematch/Text")) rematch.textRematch.emplace_back(label);
    rematch.textCountdown = ui.Get<engine::Text>("rematchController/textCountdown");
    rematch.imageOutline = ui.Get<engine::Image>("rematchController/imageOutline");
    // Needed to undo the highlight: the controller puts this sprite back when a click finds too
    // little money.
    rematch.rematchButtonBasicSprite = engine::Resources::LoadSprite("ui/sprites/Rematch");
    rematch.rematchHighlightSprite = engine::Resources::LoadSprite("ui/sprites/RematchHighlight");
    OnClick(ui, "buttonRematch", rematch, &RematchController::OnRematchClicked);
    hud.rematchController = rematch;
  }
  OnClick(ui, "buttonRewards", hud, &DuelResultsHud::OnRewardsClicked);
  OnClick(ui, "buttonReplay", hud, &DuelResultsHud::OnReplayClick);
  return hud;
}

}  // namespace

RaceResultsHud& BuildResultsScreens(RaceUI* raceUI, DuelRole* duelRole) {
  const engine::UiLayoutObjects ui = BuildLayout("RaceResults");
  // This component sits on an object of its own, not on the canvas as in the duel results, so
  // switching hud.canvas off does not switch the component off with it.
  engine::GameObject& object = engine::GameObject::Create("RaceResults");
  RaceResultsHud& hud = object.AddComponent<RaceResultsHud>();
  try {
    LoadRaceResultsTuning(hud);
  } catch (const engine::TuningError& e) {
    // The defaults stand in for a bad record; the duel is concluded all the same.
    engine::Log::Error("Race results: {}", e.what());
  }
  // Filled in by BuildRewards and handed on to BuildDuelResults, which fixes the order of the next
  // two calls.
  engine::GameObject* youWinTextStatic = nullptr;
  RewardsHud& rewards = BuildRewards(youWinTextStatic);
  hud.resultsView = BuildDuelResults(rewards, youWinTextStatic);
  // The returned reference is not needed here, as the layer connects itself. It is built before
  // the test below, so a bad race results layout does not cost the race its tutorial, rewards or
  // duel results.
  BuildTutorialLayer(raceUI, duelRole);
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
  // Leaves out the divider, the waiting view and the dark overlay, which are not texts and are
  // reached through their own members.
  hud.animationTexts =
      Texts(ui, {"header/raceNumberText", "header/outcomeText", "waitingForText", "finalResultsInText",
                 "opponentTimeLabel", "opponentTimeText", "playerTimeLabel", "playerTimeText", "newPersonalBest",
                 "differenceLabel", "differenceText"});
  return hud;
}

}  // namespace kolvex
