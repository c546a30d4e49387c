/*
 * Plays the end-of-duel screen as a chain of timed steps and fills its texts from the result held
 * by DuelSession. OpeningSequence hides the widgets and schedules the title, the outcome and the
 * totals; from the totals on, each step starts the next, through the divider and both rows to the
 * buttons. Layout positions and colours are remembered before an animation changes them, so the
 * opening can be replayed from the same start. The tutorial report hangs on the rewards button
 * having appeared. A plain table fed by the same result and a tuning loader complete the code.
 */
#include "race/screens/duel_results.h"

#include <filesystem>

#include "backend/api_client.h"
#include "core/format.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/render/material.h"
#include "engine/scene.h"
#include "engine/tuning.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "platform/analytics.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/screens/race_results.h"
#include "race/screens/rematch_controller.h"
#include "race/tutorial_controller.h"
#include "vehicle/presentation/follow_camera.h"

namespace kolvex {

namespace {

// Null when the object's transform is not a RectTransform. SlideUp and DelayedScaleAndRise test
// for that; the title and the divider are dereferenced directly, so those two must be UI objects.
engine::RectTransform* RectOf(const engine::GameObject& object) {
  return dynamic_cast<engine::RectTransform*>(&object.transform());
}

// A missing widget is skipped, and a text that already reads the same is not set again.
void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (text && text->text() != value) text->SetText(value);
}

// The duel's result. A screen opened without one (the duel could not be concluded) reads as a
// surrendered duel: no rewards, and Leave goes back to the hub.
DuelResult ResultOfDuel() {
  const DuelSession& session = DuelSession::Instance();
  if (session.duelResult) return *session.duelResult;
  DuelResult none;
  none.outcome = DuelOutcome::Surrendered;
  return none;
}

// For the log only. The switch has no default, so a compiler can warn when an outcome is added;
// the empty string covers a value outside the enum.
const char* OutcomeName(DuelOutcome outcome) {
  switch (outcome) {
    case DuelOutcome::PlayerWon: return "PlayerWon";
    case DuelOutcome::OpponentWon: return "OpponentWon";
    case DuelOutcome::Draw: return "Draw";
    case DuelOutcome::Surrendered: return "Surrendered";
  }
  return "";
}

// Empty when the session has no opponent.
std::string OpponentName() {
  const std::shared_ptr<const OpponentDto> opponent = DuelSession::Instance().opponent;
  return opponent ? opponent->playername() : std::string();
}

// A total of two race times: "N/A" when a race was not run (its time is 0).
std::string TotalText(float first, float second) {
  // One missing time makes the sum meaningless: 61.5 and 62.25 give "123.75s", while 61.5 and 0
  // give "N/A".
  if (engine::Approximately(first, 0) || engine::Approximately(second, 0)) return kNotAvailableText;
  return Format(kDuelTimeFormat, first + second) + "s";
}

}  // namespace

// ----- DuelResultsHud

void DuelResultsHud::Start() {
  // A camera set beforehand wins, then the race's own one, and the scene is searched only as a
  // last resort.
  if (!followCamera) {
    const Race* race = Race::Latest();
    followCamera = race && race->followCamera ? race->followCamera.get() : engine::FindObjectOfType<FollowCamera>();
  }
  // Materials already set by LoadDuelResultsTuning are kept; these plain colours stand in when
  // there was no tuning file.
  if (!defaultColorMaterial) defaultColorMaterial = TextFaceMaterial("TotalEven", engine::Color::white);
  if (!greenMaterial) greenMaterial = TextFaceMaterial("TotalAhead", engine::Color::green);
  if (!redMaterial) redMaterial = TextFaceMaterial("TotalBehind", engine::Color::red);
  // The full width has to be read before the opening, because ShowDivider sets the width to 0 and
  // grows it back to this value. A replay in the middle of that growth would otherwise measure a
  // partial width.
  if (divider) dividerWidth_ = RectOf(divider->gameObject())->size().x;
  OpeningSequence();
}

void DuelResultsHud::OnReplayClick() {
  // The opening starts over: nothing of the running one may step on.
  StopAllRoutines();
  CancelInvoke();
  for (const engine::Ref<engine::Text>& text : animationTexts) {
    if (text) engine::Tweens::Kill(text->gameObject());
  }
  for (const engine::Ref<engine::Image>& image : {buttonRewards, buttonRematch, divider, darkOverlay}) {
    if (image) engine::Tweens::Kill(image->gameObject());
  }
  if (youWinText) engine::Tweens::Kill(*youWinText);
  OpeningSequence();
}

// try_emplace stores the position on the first call and ignores the argument afterwards, so later
// calls return the layout position even while the object is displaced. The first call must
// therefore come before the object is moved.
float DuelResultsHud::HomeY(engine::RectTransform& rt) {
  return homeY_.try_emplace(&rt, rt.anchoredPosition().y).first->second;
}

// Works like HomeY: the first call must come before the text is made transparent, or the
// transparent colour would be remembered as the one to fade in to.
engine::Color DuelResultsHud::HomeColor(engine::Text& text) {
  return homeColor_.try_emplace(&text, text.color()).first->second;
}

// With the default values the title starts rising at 0.5 s and ends at 0.8 s, when the dark
// overlay begins to fade. A win banner rises from 1.0 s to 1.3 s. The totals come at 1.5 s, the
// divider at 2.0 s, and the rows and buttons at 2.3 s.
void DuelResultsHud::OpeningSequence() {
  const DuelResult result = ResultOfDuel();
  for (const engine::Ref<engine::Text>& text : animationTexts) {
    // Remembers the layout colour now, before a fade can change it.
    if (text) HomeColor(*text);
    SetActive(text, false);
  }
  // The tag is chosen anew on each opening; the row steps later read newRecordTag to decide
  // whether to fade it in.
  ChooseNewRecordTag();
  SetActive(outcomeText, false);
  SetActive(youWinText, false);
  SetActive(duelText, false);

  // The overlay covers the scene fully until RevealOutroScene fades it, so a fade left from an
  // earlier opening is killed before the alpha goes back to 1.
  if (darkOverlay) {
    engine::Tweens::Kill(darkOverlay->gameObject());
    darkOverlay->gameObject().SetActive(true);
    darkOverlay->SetAlpha(1);
  }

  FadeInTexts({duelText});
  if (duelText) {
    engine::RectTransform& rt = *RectOf(duelText->gameObject());
    // The title waits below its place; AnimateDuelTitle lifts it back to HomeY.
    rt.SetAnchoredPositionY(HomeY(rt) - duelTextOffset);
  }
  Invoke("AnimateDuelTitle", opponentWinsAnimateUpDelay, [this] { AnimateDuelTitle(); });
  Invoke("AnimateOutcome", youWinAnimateUpDelay, [this] { AnimateOutcome(); });

  SetText(opponentNameText, OpponentName());
  // OnRewardsClicked branches on the same outcome, so the label and the button's action must be
  // changed together.
  SetText(textRewards, result.outcome == DuelOutcome::Surrendered ? "Leave" : "Rewards");

  SetActive(buttonRewards, false);
  SetActive(buttonRematch, false);
  SetActive(divider, false);
  Invoke("ShowTotals", totalTimesDelay, [this] { ShowTotals(); });
}

void DuelResultsHud::FadeInTexts(const std::vector<engine::Ref<engine::Text>>& texts) {
  for (const engine::Ref<engine::Text>& text : texts) {
    if (!text) continue;
    // Read before SetColor below, which would otherwise spoil a colour not yet remembered.
    const engine::Color to = HomeColor(*text);
    // An earlier fade of this text would keep writing its colour against the new one.
    engine::Tweens::Kill(*text);
    text->gameObject().SetActive(false);
    text->SetColor(transparentWhite);
    // The tween may start after the object is gone, so its callback holds a checked reference
    // instead of a plain pointer.
    engine::Ref<engine::GameObject> object(&text->gameObject());
    engine::Tweens::ColorTo(*text, to, timeAnimationDuration).OnStart([object] {
      if (object) object->SetActive(true);
    });
  }
}

void DuelResultsHud::SlideUp(engine::GameObject& object, float offset) {
  engine::RectTransform* rt = RectOf(object);
  if (!rt) return;
  object.SetActive(false);
  // HomeY is evaluated first, so a first call remembers the place in the layout and not the
  // lowered one.
  rt->SetAnchoredPositionY(HomeY(*rt) - offset);
  object.SetActive(true);
  // The scale is not touched here: a caller that wants a change of size sets the starting scale
  // beforehand, as AnimateOutcome does for the win banner.
  StartRoutine(DelayedScaleAndRise(engine::Ref<engine::GameObject>(&object)));
}

// The reference is taken by value because the coroutine outlives the call that started it. The
// object is looked up only after the wait, since it may have been destroyed meanwhile.
engine::Routine DuelResultsHud::DelayedScaleAndRise(engine::Ref<engine::GameObject> object) {
  const bool won = ResultOfDuel().outcome == DuelOutcome::PlayerWon;
  co_await engine::Seconds(won ? youWinAnimateUpDelay : opponentWinsAnimateUpDelay);
  engine::GameObject* o = object.get();
  engine::RectTransform* rt = o ? RectOf(*o) : nullptr;
  if (!rt) co_return;
  // Scaling goes from whatever the object has now to 1; the win banner's default start of 1.6
  // therefore shrinks into place.
  engine::Tweens::Scale(*rt, 1.0f, timeAnimationDuration);
  engine::Tweens::AnchorPosY(*rt, HomeY(*rt), timeAnimationDuration).SetEase(engine::Ease::OutQuad);
}

// The title's arrival, not a separate timer, triggers the reveal, so both stay in step when the
// durations are tuned.
void DuelResultsHud::AnimateDuelTitle() {
  engine::Ref<DuelResultsHud> self(this);
  auto reveal = [self] {
    if (self) self->RevealOutroScene();
  };
  if (!duelText) {
    // With no title to rise, a timer of the same length keeps the reveal at its usual moment.
    Invoke("RevealOutroScene", timeAnimationDuration, reveal);
    return;
  }
  engine::RectTransform& rt = *RectOf(duelText->gameObject());
  engine::Tweens::Scale(rt, 1.0f, timeAnimationDuration);
  engine::Tweens::AnchorPosY(rt, HomeY(rt), timeAnimationDuration).SetEase(engine::Ease::OutQuad).OnComplete(reveal);
}

// The camera move is started while the overlay is still opaque, so its first moment is covered.
// Without an overlay only the camera part happens.
void DuelResultsHud::RevealOutroScene() {
  if (followCamera) followCamera->InitDuelResultsAnimation();
  if (!darkOverlay) return;
  engine::Ref<engine::GameObject> cover(&darkOverlay->gameObject());
  engine::Tweens::Fade(*darkOverlay, 0, timeAnimationDuration).OnComplete([cover] {
    if (cover) cover->SetActive(false);
  });
}

// A win shows the banner and confetti; the other outcomes share one text line. A surrender is not
// a draw, so it reads as the opponent's win.
void DuelResultsHud::AnimateOutcome() {
  const DuelResult result = ResultOfDuel();
  engine::Log::Info(std::string("AnimateOutcome outcome ") + OutcomeName(result.outcome));
  if (result.outcome == DuelOutcome::PlayerWon) {
    if (youWinText) {
      // Set before SlideUp, whose delayed tween brings the scale to 1.
      youWinText->transform().SetLocalScale(engine::Vector3(youWinInitialScale));
      SlideUp(*youWinText, youWinOffset);
    }
    Invoke("ShowConfetti", confettiDelay, [this] { ShowConfetti(); });
    return;
  }
  SetText(outcomeText, result.outcome == DuelOutcome::Draw ? std::string("draw") : OpponentName() + " wins");
  FadeInTexts({outcomeText});
  // SlideUp must follow FadeInTexts: it switches the object on again, but the text is still
  // transparent white, so nothing shows until the fade begins.
  if (outcomeText) SlideUp(outcomeText->gameObject(), opponentWinsOffset);
}

void DuelResultsHud::ShowConfetti() { SetActive(confetti, true); }

void DuelResultsHud::ShowTotals() {
  engine::Log::Info("Show totals");
  const DuelResult result = ResultOfDuel();
  SetText(playerTotalTimeText, TotalText(result.playerTime1, result.playerTime2));
  SetText(opponentTotalTimeText, TotalText(result.opponentTime1, result.opponentTime2));
  // The format writes the sign out: a difference of 1.5 reads "+1.50s", -0.25 reads "-0.25s" and
  // zero "0.00s".
  SetText(diffTotalText, Format(kDuelDiffFormat, result.TotalDiff()) + "s");
  if (diffTotalText) {
    // The colour follows the outcome and not the sign of the difference, so a draw and a surrender
    // both get the default material.
    diffTotalText->material = result.outcome == DuelOutcome::OpponentWon ? redMaterial
                              : result.outcome == DuelOutcome::PlayerWon ? greenMaterial
                                                                          : defaultColorMaterial;
  }
  FadeInTexts({playerTotalTimeText, opponentTotalTimeText, diffTotalText, playerLabelText, diffLabelText,
               opponentNameText});
  Invoke("ShowDivider", animationDelay, [this] { ShowDivider(); });
}

// The rows wait for the divider to reach its full width. When there is no divider, a timer of the
// same length starts them instead, so the sequence still reaches the buttons.
void DuelResultsHud::ShowDivider() {
  engine::Ref<DuelResultsHud> self(this);
  auto next = [self] {
    if (self) self->ShowRace1Row();
  };
  if (!divider) {
    Invoke("ShowDivider", timeAnimationDuration, next);
    return;
  }
  divider->gameObject().SetActive(true);
  engine::RectTransform& rt = *RectOf(divider->gameObject());
  rt.SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, 0);
  engine::Tweens::Width(rt, dividerWidth_, timeAnimationDuration).OnComplete(next);
}

void DuelResultsHud::ShowRace1Row() {
  const DuelResult result = ResultOfDuel();
  SetText(playerRace1TimeText, Format(kDuelTimeFormat, result.playerTime1));
  SetText(opponentRace1TimeText, Format(kDuelTimeFormat, result.opponentTime1));
  SetText(diffRace1Text, Format(kDuelDiffFormat, result.Race1Diff()));
  std::vector<engine::Ref<engine::Text>> texts{playerRace1TimeText, opponentRace1TimeText, diffRace1Text, race1Text};
  // The tag fades in with the row it belongs to. The first test keeps "no record" from matching a
  // tag widget that is itself absent.
  if (newRecordTag && newRecordTag == newRecord1) texts.push_back(newRecord1);
  FadeInTexts(texts);
  // Called directly, without a delay: both rows and the buttons begin to fade in together.
  ShowRace2Row();
}

void DuelResultsHud::ShowRace2Row() {
  const DuelResult result = ResultOfDuel();
  SetText(playerRace2TimeText, Format(kDuelTimeFormat, result.playerTime2));
  SetText(opponentRace2TimeText, Format(kDuelTimeFormat, result.opponentTime2));
  SetText(diffRace2Text, Format(kDuelDiffFormat, result.Race2Diff()));
  std::vector<engine::Ref<engine::Text>> texts{playerRace2TimeText, opponentRace2TimeText, diffRace2Text, race2Text};
  if (newRecordTag && newRecordTag == newRecord2) texts.push_back(newRecord2);
  FadeInTexts(texts);
  ShowButtons();
}

// The rewards button carries the sequence's last step. If it is absent, a timer takes over,
// because the tutorial would otherwise never be reported as done.
void DuelResultsHud::ShowButtons() {
  for (const engine::Ref<engine::Image>& button : {buttonRewards, buttonRematch}) {
    // Made transparent before being switched on, so neither button flashes at full colour ahead of
    // its fade.
    if (button) button->SetColor(transparentWhite);
  }
  engine::Ref<DuelResultsHud> self(this);
  auto shown = [self] {
    if (self) self->HandleRewardsButtonShown();
  };
  if (buttonRewards) {
    buttonRewards->gameObject().SetActive(true);
    engine::Tweens::ColorTo(*buttonRewards, engine::Color::white, timeAnimationDuration).OnComplete(shown);
  } else {
    Invoke("HandleRewardsButtonShown", timeAnimationDuration, shown);
  }
  if (buttonRematch) {
    buttonRematch->gameObject().SetActive(true);
    engine::Tweens::ColorTo(*buttonRematch, engine::Color::white, timeAnimationDuration);
  }
  if (rematchController) rematchController->gameObject().SetActive(true);
}

// Players who have seen the tutorial leave at once. For the others the balloon needs an active
// tutorial controller, while the report is sent with or without one.
void DuelResultsHud::HandleRewardsButtonShown() {
  if (TutorialController::TutorialSeen()) return;
  // The tutorial duel ends here: its last balloon, and the report that it is done.
  if (TutorialController* tutorial = TutorialController::Latest(); tutorial && tutorial->isActiveAndEnabled()) {
    tutorial->ShowOutcomeInstruction();
  }
  MarkBasicTutorialDone();
}

void DuelResultsHud::MarkBasicTutorialDone() {
  // Only the tutorial flag is set in the record sent.
  UserDto done;
  done.set_basictutorialdone(true);
  // The returned record belongs to the player, whatever screen is up when it lands; a failure
  // leaves the flag to the next tutorial duel.
  ApiClient::UpdateUser(
      done, [](const UserDto& user) { DuelSession::Instance().SetUser(std::make_shared<const UserDto>(user)); },
      [](const std::string&) {});
  // Reported as soon as the request has been issued; it does not depend on the request's success.
  platform::Services::analytics()->TutorialComplete();
}

// After a surrender there are no rewards, so the button loads the "Initial" scene. Otherwise this
// screen gives way to the rewards pages, and after a win the animated banner is swapped for the
// static one.
void DuelResultsHud::OnRewardsClicked() {
  const DuelResult result = ResultOfDuel();
  if (result.outcome == DuelOutcome::Surrendered) {
    engine::SceneManager::LoadScene("Initial");
    return;
  }
  gameObject().SetActive(false);
  SetActive(rewardsView, true);
  if (result.outcome == DuelOutcome::PlayerWon) {
    SetActive(youWinTextStatic, true);
    SetActive(youWinText, false);
  }
}

void DuelResultsHud::ChooseNewRecordTag() {
  // Cleared first, so that every path that finds no record leaves no tag, including on a replay.
  newRecordTag = engine::Ref<engine::Text>();
  const DuelSession& session = DuelSession::Instance();
  if (ResultOfDuel().outcome == DuelOutcome::Surrendered) return;
  // Race 1 was the Head race when the player led first.
  const std::shared_ptr<const Replay> race1 = session.playerLeadsFirst ? session.playerLeadReplay : session.playerTailReplay;
  const std::shared_ptr<const Replay> race2 = session.playerLeadsFirst ? session.playerTailReplay : session.playerLeadReplay;
  const bool finished1 = race1 && race1->finished;
  const bool finished2 = race2 && race2->finished;
  const float time1 = race1 ? race1->time : 0;
  const float time2 = race2 ? race2->time : 0;
  // This must be the record from before the duel. The comparisons are strict, so a record already
  // updated with one of these runs would not be beaten by it.
  const float record = session.trackRecord;
  if (engine::Approximately(record, 0)) {
    // No record yet: the faster finished run sets it.
    if (finished1 && (!finished2 || time1 < time2)) {
      newRecordTag = newRecord1;
    } else if (finished2 && (!finished1 || time2 < time1)) {
      newRecordTag = newRecord2;
    }
    return;
  }
  // A run that beat the record; an unfinished run never sets one.
  const bool beat1 = finished1 && time1 > 0 && time1 < record;
  const bool beat2 = finished2 && time2 > 0 && time2 < record;
  if (beat1 && beat2) {
    // Only the faster run is tagged: with a record of 60, runs of 58.9 and 59.3 tag race 1 alone.
    newRecordTag = time1 < time2 ? newRecord1 : newRecord2;
  } else if (beat1) {
    newRecordTag = newRecord1;
  } else if (beat2) {
    newRecordTag = newRecord2;
  }
}

// ----- DuelResutsTimes

void DuelResutsTimes::ColorRace1Difference(engine::Text& text, float difference) const {
  // A positive difference is red and a negative one green, as for a player who took longer or less
  // time than the opponent. Despite its name it serves both rows.
  text.material = difference > 0 ? redMaterial : difference < 0 ? greenMaterial : defaultColorMaterial;
}

void DuelResutsTimes::Refresh() {
  const DuelSession& session = DuelSession::Instance();
  // Until the tour is completed the table keeps whatever it shows. A completed tour without a
  // stored result goes through the surrender branch, because ResultOfDuel supplies that outcome.
  if (session.tourState != TourSelectionState::Completed) return;
  const DuelResult result = ResultOfDuel();
  // A null material pointer leaves the text's present material alone; only the difference cells
  // pass one.
  auto set = [](const engine::Ref<engine::Text>& text, const std::string& value,
                const std::shared_ptr<engine::Material>* material = nullptr) {
    if (!text) return;
    SetText(text, value);
    if (material) text->material = *material;
  };
  auto time = [](float t) { return Format(kDuelTimeFormat, t); };
  auto diff = [](float d) { return Format(kDuelDiffFormat, d); };
  if (result.outcome == DuelOutcome::Surrendered) {
    set(totalTimeLeftText, kNotAvailableText);
    set(totalDiffText, kNotAvailableText, &redMaterial);
    // A surrender can come before or after race 1, and the player's first time tells which: zero
    // means that race was not run.
    if (result.playerTime1 != 0) {
      // Race 1 was run: its row is complete, race 2 has the opponent's time only.
      set(totalTimeRightText, time(result.opponentTime1 + result.opponentTime2));
      set(race1TimeLeftText, time(result.playerTime1));
      set(race1TimeRightText, time(result.opponentTime1));
      set(race1DiffText, diff(result.Race1Diff()));
      if (race1DiffText) ColorRace1Difference(*race1DiffText, result.Race1Diff());
      set(race2TimeLeftText, kNotAvailableText);
      set(race2TimeRightText, time(result.opponentTime2));
    } else {
      set(totalTimeRightText, kNotAvailableText);
      set(race1TimeLeftText, kNotAvailableText);
      set(race1TimeRightText, time(result.opponentTime1));
      set(race1DiffText, kNotAvailableText, &redMaterial);
      set(race2TimeLeftText, kNotAvailableText);
      set(race2TimeRightText, kNotAvailableText);
    }
    set(race2DiffText, kNotAvailableText, &redMaterial);
    return;
  }
  set(totalTimeLeftText, time(result.PlayerTotalTime()));
  set(totalTimeRightText, time(result.OpponentTotalTime()));
  // The total takes its colour from the outcome, while each row is coloured by the sign of its own
  // difference, so a won duel can still show one red row.
  const std::shared_ptr<engine::Material>& totalColor = result.outcome == DuelOutcome::OpponentWon ? redMaterial
                                                        : result.outcome == DuelOutcome::PlayerWon ? greenMaterial
                                                                                                    : defaultColorMaterial;
  set(totalDiffText, diff(result.TotalDiff()), &totalColor);
  set(race1TimeLeftText, time(result.playerTime1));
  set(race1TimeRightText, time(result.opponentTime1));
  set(race1DiffText, diff(result.Race1Diff()));
  if (race1DiffText) ColorRace1Difference(*race1DiffText, result.Race1Diff());
  set(race2TimeLeftText, time(result.playerTime2));
  set(race2TimeRightText, time(result.opponentTime2));
  set(race2DiffText, diff(result.Race2Diff()));
  if (race2DiffText) ColorRace1Difference(*race2DiffText, result.Race2Diff());
}

// ----- Tuning

void LoadDuelResultsTuning(DuelResultsHud& hud) {
  const std::filesystem::path file = engine::TuningFolder() / "DuelResultsHud.json";
  // Without the file the materials stay null here and Start creates them.
  if (!std::filesystem::exists(file)) return;
  const nlohmann::json json = engine::LoadTuningJson(file);
  const engine::TuningReader r(json, file.string());
  // Values are written straight into the hud, so a throw at a bad field leaves the ones read
  // before it in place.
  r.Optional("timeAnimationDuration", hud.timeAnimationDuration);
  r.Optional("animationDelay", hud.animationDelay);
  r.Optional("totalTimesDelay", hud.totalTimesDelay);
  r.Optional("youWinAnimateUpDelay", hud.youWinAnimateUpDelay);
  r.Optional("opponentWinsAnimateUpDelay", hud.opponentWinsAnimateUpDelay);
  r.Optional("confettiDelay", hud.confettiDelay);
  r.Optional("youWinInitialScale", hud.youWinInitialScale);
  r.Optional("youWinOffset", hud.youWinOffset);
  r.Optional("opponentWinsOffset", hud.opponentWinsOffset);
  r.Optional("duelTextOffset", hud.duelTextOffset);
  // The total difference's font materials, by the colour of their face.
  engine::Color even = engine::Color::white, ahead = engine::Color::green, behind = engine::Color::red;
  // The colours above stay in force for the fields the file lacks.
  engine::OptionalColor(r, "defaultColorMaterial", even);
  engine::OptionalColor(r, "greenMaterial", ahead);
  engine::OptionalColor(r, "redMaterial", behind);
  hud.defaultColorMaterial = TextFaceMaterial("TotalEven", even);
  hud.greenMaterial = TextFaceMaterial("TotalAhead", ahead);
  hud.redMaterial = TextFaceMaterial("TotalBehind", behind);
}

}  // namespace kolvex
