/*
 * Drives the race screen: clock, countdown, split times, stoppage warning, settings pages and the
 * buttons for resetting, leaving and watching replays. `CreateRaceUI` binds the layout's widgets
 * and button clicks and loads the tuning; `Start` then subscribes to the race, the recorder and
 * the timer, whose events do most of the later work. A race reset hides the clock and buttons and
 * clears the split bookkeeping, the countdown brings the clock back, and `Update` refreshes the
 * clock, the stoppage panel and the mirrored replay input. Delayed calls and tweens hide or show
 * widgets later, so handlers stop a running tween before they set the same property.
 */
#include "race/screens/race_hud.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "backend/api_client.h"
#include "core/format.h"
#include "core/stored_settings.h"
#include "core/tours.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/tuning.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_data.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"
#include "frontend/widgets/rd_toggle.h"
#include "race/duel_session.h"
#include "race/good_start.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/reaction_time.h"
#include "race/replay_recorder.h"
#include "race/screens/gearbox_ui.h"
#include "race/screens/pick_opponent.h"
#include "race/screens/replay_history.h"
#include "race/text_pulse.h"
#include "race/tutorial_controller.h"
#include "vehicle/car_movement.h"
#include "vehicle/driving_buttons.h"
#include "vehicle/driving_input.h"
#include "vehicle/presentation/car_audio.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/reset_button.h"

namespace kolvex {

namespace {

constexpr float kButtonFadeTime = 0.3f;
constexpr float kButtonAlpha = 0.5f;
constexpr float kClockFadeTime = 0.3f;

// Skips the write when the text already reads the same, so callers that run in each frame do not
// set it again and again. A null widget is ignored.
void SetTextIfChanged(engine::Text* text, std::string value) {
  if (text && text->text() != value) text->SetText(std::move(value));
}

// Compares the object's own flag, not its visibility through its parents, so a child of a hidden
// panel can still be switched for later.
void SetShown(engine::GameObject* object, bool shown) {
  if (object && object->activeSelf() != shown) object->SetActive(shown);
}

template <class T>
void SetShown(const engine::Ref<T>& widget, bool shown) {
  if (T* w = widget.get()) SetShown(&w->gameObject(), shown);
}

template <class T>
bool Shown(const engine::Ref<T>& widget) {
  const T* w = widget.get();
  // Unlike `SetShown`, this asks whether the widget is really visible: one that is active under a
  // hidden parent counts as not shown.
  return w && w->gameObject().activeInHierarchy();
}

// The image a button draws (its own object's).
engine::Image* ImageOf(engine::Button* button) {
  return button ? button->gameObject().GetComponent<engine::Image>() : nullptr;
}

// The race clock as the HUD shows it: the running clock, the finish time once the player's race
// is over.
float ClockTime(const RaceTimer& timer) {
  float t = timer.currentTime;
  // The finish time replaces the clock only when the clock is above 0, the race has started and is
  // no longer in progress. Before the start the plain clock is used, so `EndTime` is not asked too
  // early.
  if (t > 0 && !timer.inProgress && timer.raceStarted) t = timer.EndTime();
  return RaceTimer::RoundTime(t);
}

// A pointer enter or exit sent to a driving button, as a finger over it would.
void SetButtonHighlight(DrivingButton* button, bool highlighted) {
  if (!button) return;
  engine::PointerEventData data;
  engine::ExecuteEvents::Execute(button->gameObject(), data,
                                 highlighted ? engine::EventTriggerType::PointerEnter
                                             : engine::EventTriggerType::PointerExit);
}

}  // namespace

// ------------------------------------------------------------------------------------ start

void RaceUI::Start() {
  // Anything set before `Start` is kept; only empty references are looked up in the scene.
  if (!settings) settings = std::make_shared<const GameplaySettings>(GameplaySettings::Get());
  if (!goodStart) goodStart = engine::FindObjectOfType<GoodStart>(true);
  if (!reactionTime) reactionTime = engine::FindObjectOfType<banner::ReactionTime>(true);
  if (!drivingButtons) drivingButtons = engine::FindObjectOfType<DrivingButtons>(true);
  if (!pickOpponent) pickOpponent = engine::FindObjectOfType<PickOpponent>(true);
  if (!gearboxUi) gearboxUi = engine::FindObjectOfType<GearboxUI>(true);

  // The handlers below capture this reference instead of `this` and test it before each call, so
  // an event that fires after the HUD is gone does nothing.
  engine::Ref<RaceUI> self(this);
  auto call = [self](void (RaceUI::*handler)()) {
    return [self, handler] {
      if (self) ((*self).*handler)();
    };
  };
  auto callInt = [self](void (RaceUI::*handler)(int)) {
    return [self, handler](int value) {
      if (self) ((*self).*handler)(value);
    };
  };
  // The race, recorder and timer are looked up for subscribing only here. They have to exist by
  // now, or their events do not reach the HUD.
  if (Race* race = Race::Latest()) subscriptions_ += race->OnReset.Subscribe(call(&RaceUI::HandleRaceReset));
  if (ReplayRecorder* recorder = ReplayRecorder::Latest()) {
    subscriptions_ += recorder->OnReplaySaved.Subscribe(call(&RaceUI::HandleReplaySaved));
  }
  if (RaceTimer* timer = RaceTimer::Latest()) {
    subscriptions_ += timer->OnCountdownStep.Subscribe(callInt(&RaceUI::HandleCountdownStep));
    subscriptions_ += timer->OnCheckpointComplete.Subscribe(callInt(&RaceUI::HandleCheckpointComplete));
    subscriptions_ +=
        timer->OnOpponentCheckpointComplete.Subscribe(callInt(&RaceUI::HandleOpponentCheckpointComplete));
    subscriptions_ += timer->OnPlayerFinishLine.Subscribe(callInt(&RaceUI::HandlePlayerFinishLine));
    subscriptions_ += timer->OnOpponentFinishLine.Subscribe(callInt(&RaceUI::HandleOpponentFinishLine));
  }

  SetShown(countdownText, false);
  SetShown(checkpointTimeText, false);
  SetShown(checkpointDiff, false);
  SetShown(panelSettings.get(), false);
  const bool local = StoredSettings::IsLocalMode();
  SetShown(hardResetButton, local);
  SetShown(pickOpponentButton, local);
  const DuelSession& duel = DuelSession::Instance();
  SetShown(watchNextReplay, duel.watchingReplay);
  SetShown(watchOpponent, duel.watchingReplay);
  if (engine::Text* label = raceOrdText.get()) {
    // The label's designed colour and x are saved before any animation touches them, because
    // `AnimateRaceNumber` fades and slides back to these values.
    raceOrdColor = label->color();
    raceOrdRect = label->rectTransform();
    if (raceOrdRect) raceOrdX_ = raceOrdRect->anchoredPosition().x;
  }
  SetShown(raceOrdText, false);
  if (RDToggle* toggle = soundToggle.get()) {
    // Set before the subscription, so putting the stored value into the toggle cannot run
    // `SoundToggled` and set up the car sounds again.
    toggle->SetValue(StoredSettings::GetInt(keys::kSound, defaults::kSound) != 0);
    soundSubscription_ = toggle->OnValueChanged.Subscribe([self](bool on) {
      if (self) self->SoundToggled(on);
    });
  }
  auto pageX = [](const engine::Ref<engine::CanvasGroup>& page) {
    return engine::RectTransform::Of(page->gameObject())->anchoredPosition().x;
  };
  // The resting x of each page has to be read before the first `ShowPage` below, which moves a
  // shown page to the saved value.
  if (settingsSoundPanel) soundPageX_ = pageX(settingsSoundPanel);
  if (settingsLeavePanel) leavePageX_ = pageX(settingsLeavePanel);
  ShowPage(settingsSoundPanel.get(), true);
  ShowPage(settingsLeavePanel.get(), false);
  // What leaving costs: the active tour's entry fee and the trophies a lost duel takes, as the
  // tour list has them (the duel's own copy when the list does not hold its tour).
  const SerializedTour* listed = Tours::Get().Find(duel.activeTour.serverId);
  const SerializedTour& tour = listed ? *listed : duel.activeTour;
  SetTextIfChanged(textMoneyLose.get(), std::to_string(tour.moneyRequired));
  SetTextIfChanged(textTrophiesLose.get(), std::to_string(tour.trophiesForLoosing));
  // A watch from the replay history holds one run: its button ends the watch.
  if (duel.watchingReplay) {
    SetTextIfChanged(watchNextText.get(), ReplayHistory::WatchingFromHistory() ? "Done watching" : "Race 2");
  }
}

void RaceUI::SoundToggled(bool on) {
  // Stored first, since the sounds set up again below would otherwise pick up the old choice.
  StoredSettings::SetInt(keys::kSound, on ? 1 : 0);
  // The car sounds read the setting when they are set up: set them up again.
  const Race* race = Race::Latest();
  if (!race) return;
  if (CarAudio* audio = race->carAudio.get()) audio->SetupForDriving();
  if (CarAudio* audio = race->opponentCarAudio.get()) audio->SetupForReplay();
}

// ------------------------------------------------------------------------------ race reset

void RaceUI::HandleRaceReset() {
  const Race* race = Race::Latest();
  const DuelSession& duel = DuelSession::Instance();
  // Kept for the comparison in `HandleReplaySaved`. Without an opponent car or replay the earlier
  // value stays, and that handler tests for the car again before using it.
  if (race && race->opponentCar && race->opponentReplay) opponentReplayTime = race->opponentReplay->time;
  SetShown(raceOrdText, false);
  SetShown(uploadReplayButton.get(), false);

  if (duel.watchingReplay) {
    SetTextIfChanged(racingAgainstText.get(), "Watching " + StoredSettings::GetString(keys::kPlayerName, ""));
    if (race && race->opponentCarVisuals) {
      SetTextIfChanged(watchOpponentText.get(), "Watch " + race->opponentCarVisuals->PlayerName);
    }
  } else if (StoredSettings::IsServerMode()) {
    SetTextIfChanged(racingAgainstText.get(),
                     "Racing against " + (duel.opponent ? duel.opponent->playername() : std::string()));
  } else {
    SetTextIfChanged(racingAgainstText.get(), "Racing against the clock");
  }

  if (StoredSettings::IsServerMode()) {
    // In a duel the race number comes in 3 seconds after the reset; in other modes it stays
    // hidden.
    Invoke("AnimateRaceNumber", 3.0f, [this] { AnimateRaceNumber(); });
  } else {
    HideRaceNumber();
  }

  if (drivingButtons) SetShown(&drivingButtons->gameObject(), true);
  for (const engine::Ref<engine::Text>& clock : {timeText, timeLabelText}) {
    if (engine::Text* text = clock.get()) {
      // A fade left from the last run would go on changing the colour, so it is stopped before the
      // clock is made transparent. The clock stays so until countdown step 3.
      engine::Tweens::Kill(*text);
      text->SetColor(transparentWhite);
    }
  }
  if (gearboxUi) gearboxUi->Hide();
  // Finish times still waiting for a partner belong to the last run and must not be paired with
  // times of the new one.
  playerFinishTimes.clear();
  opponentFinishTimes.clear();
  SetShown(resetButton, false);
  SetShown(settingsButton, false);
  // `HandleCheckpointComplete` adds one before it compares, so starting at -1 makes the first
  // checkpoint number 0, in line with the timer's indexes.
  checkpointCounter = -1;
  Invoke("FadeInButtons", fadeInButtonsDelay, [this] { FadeInButtons(); });
}

// Fades the button's image to `alpha` and then hides or shows the button as the two flags say. A
// button without an image gets the final state at once, so callers can rely on the outcome either
// way.
void RaceUI::FadeButtonImage(engine::Button* button, float alpha, bool hideAtEnd, bool showAtEnd) {
  if (!button) return;
  engine::Image* image = ImageOf(button);
  // The end callback holds the object, not the raw button pointer, because it runs after the fade,
  // when the button may be gone.
  engine::Ref<engine::GameObject> object(&button->gameObject());
  auto end = [object, hideAtEnd, showAtEnd] {
    if (hideAtEnd) SetShown(object.get(), false);
    if (showAtEnd) SetShown(object.get(), true);
  };
  if (!image) {
    end();
    return;
  }
  engine::Tweens::Kill(*image);
  engine::Tweens::Fade(*image, alpha, kButtonFadeTime).OnComplete(end);
}

void RaceUI::FadeInButtons() {
  // The settings button stays away until the tutorial has been seen. It is shown before its fade,
  // so the player sees it come in.
  if (TutorialController::TutorialSeen() && settingsButton) {
    SetShown(settingsButton, true);
    FadeButtonImage(settingsButton.get(), kButtonAlpha, false, false);
  }
  // The reset button shows once its image has faded in.
  FadeButtonImage(resetButton.get(), kButtonAlpha, false, true);
}

void RaceUI::AnimateRaceNumber() {
  engine::Text* label = raceOrdText.get();
  if (!label) return;
  engine::Tweens::Kill(*label);
  engine::Ref<RaceUI> self(this);
  // The label is switched on by the tween's start callback, when its colour is already the
  // transparent starting one, so it does not flash at full colour first.
  engine::Tweens::ColorTo(*label, raceOrdColor, raceOrdFadeInTime).From(transparentWhite).OnStart([self] {
    if (self) self->ShowRaceNumber();
  });
  if (engine::RectTransform* rect = raceOrdRect.get()) {
    engine::Tweens::Kill(*rect);
    // The label slides in from the left: with a resting x of 100 and an offset of 300 it moves
    // from -200 to 100. Using the saved x keeps repeated races from drifting.
    rect->SetAnchoredPositionX(raceOrdX_ - raceOrderAnimationOffset);
    engine::Tweens::AnchorPosX(*rect, raceOrdX_, raceOrdFadeInTime).SetEase(engine::Ease::OutCubic);
  }
}

void RaceUI::ShowRaceNumber() {
  const DuelSession& duel = DuelSession::Instance();
  // While watching, the run is number 2 once the player's role differs from the role of the first
  // run. While racing it is one more than the races recorded: with one recorded, the label says
  // "Race 2".
  const int number = duel.watchingReplay ? (duel.playerLeads != duel.playerLeadsFirst ? 2 : 1)
                                         : duel.RecordedRaceCount() + 1;
  SetTextIfChanged(raceOrdText.get(), Format("Race {0}", number));
  SetShown(raceOrdText, true);
  Invoke("HideRaceNumber", settings->raceNoDisplayTime, [this] { HideRaceNumber(); });
}

void RaceUI::HideRaceNumber() { SetShown(raceOrdText, false); }

// ------------------------------------------------------------------------------- countdown

void RaceUI::HandleCountdownStep(int step) {
  // The countdown shows 3, 2, 1 and then "GO" for 0 or below; higher steps are silent.
  if (step > 3) return;
  if (engine::Text* text = countdownText.get()) {
    // The pulse works on the text's scale, so each step starts again from 1 in case the last pulse
    // was cut off while enlarged.
    text->transform().SetLocalScale({1, 1, 1});
    SetTextIfChanged(text, step <= 0 ? std::string("GO") : std::to_string(step));
    SetShown(countdownText, true);
    // Stops the last step's pulse so that two routines do not scale the same text.
    if (pulse_ != 0) StopRoutine(pulse_);
    pulse_ = StartRoutine(TextPulse::PulseText(*text, scaleSpeed, maxScaleText, maxAnimationDuration));
  }
  // Takes the number away a little before a full second is over: with a `countdownSwitchTime` of
  // 0.2 it disappears after 0.8 seconds.
  Invoke("HideCountdownText", 1 - countdownSwitchTime, [this] { HideCountdownText(); });
  // On "GO" the start grade and reaction time appear at the moment the countdown text goes, so
  // they do not overlap it.
  if (step <= 0) Invoke("ShowReactionTime", 1 - countdownSwitchTime, [this] { ShowReactionTime(); });
  // The first visible step also brings in the gear display and fades in the clock that the reset
  // made transparent.
  if (step == 3) {
    if (gearboxUi) gearboxUi->Show();
    for (const engine::Ref<engine::Text>& clock : {timeText, timeLabelText}) {
      if (engine::Text* text = clock.get()) {
        engine::Tweens::Kill(*text);
        engine::Tweens::ColorTo(*text, textColor, kClockFadeTime).From(transparentWhite);
      }
    }
  }
}

void RaceUI::HideCountdownText() { SetShown(countdownText, false); }

void RaceUI::ShowReactionTime() {
  if (GoodStart* grade = goodStart.get()) grade->ShowGoodStart();
  if (banner::ReactionTime* reaction = reactionTime.get()) reaction->ShowReactionTime();
}

// ---------------------------------------------------------------------------------- splits

bool RaceUI::StatusPanelVisible() const { return Shown(statusPanel); }

void RaceUI::ShowTimeDifference(float d) {
  if (engine::Text* text = checkpointDiffTimeText.get()) {
    // `d` is the opponent's time minus the player's, so a positive value is a lead. The sign is
    // turned for display: 0.42 reads "-0.42" in the lead colour and -1.3 reads "+1.30" in the
    // other. A tie reads "0.00" and takes the behind colour.
    SetTextIfChanged(text, ToString(-d, "+##0.00;-##0.00;0.00"));
    text->SetColor(d > 0 ? engine::Color(CheckpointLeadColor) : engine::Color(CheckpointBehindColor));
  }
  SetShown(checkpointDiff, true);
  Invoke("HideCheckpointDifference", settings->timeDisplayTime, [this] { HideCheckpointDifference(); });
}

void RaceUI::ShowCheckpointTime() {
  if (const RaceTimer* timer = RaceTimer::Latest()) {
    // Goes through `ClockTime`, so after the race is over this shows the finish time, the same as
    // the main clock.
    SetTextIfChanged(checkpointTimeText.get(), ToString(ClockTime(*timer), "##0.00"));
  }
  SetShown(checkpointTimeText, true);
  Invoke("HideCheckpointTime", settings->timeDisplayTime, [this] { HideCheckpointTime(); });
}

void RaceUI::HideCheckpointDifference() { SetShown(checkpointDiff, false); }

void RaceUI::HideCheckpointTime() { SetShown(checkpointTimeText, false); }

void RaceUI::HandleCheckpointComplete(int index) {
  ++checkpointCounter;
  // The stoppage warning has priority: while its panel is visible no split time is shown.
  if (!StatusPanelVisible()) ShowCheckpointTime();
  const RaceTimer* timer = RaceTimer::Latest();
  // Shows the gap now only if the opponent has already been here. Otherwise
  // `HandleOpponentCheckpointComplete` shows it when the opponent arrives, so the second car to
  // pass triggers it.
  if (timer && timer->lastOpponentCompletedCheckpointIndex >= checkpointCounter) ShowCheckpointDifference(index);
}

void RaceUI::HandleOpponentCheckpointComplete(int index) {
  // A counter of -1 means the player has passed no checkpoint since the reset, so there is nothing
  // to compare yet.
  if (checkpointCounter >= 0 && checkpointCounter >= index) ShowCheckpointDifference(index);
}

void RaceUI::ShowCheckpointDifference(int index) {
  const RaceTimer* timer = RaceTimer::Latest();
  // A gap needs a race in progress and a replay to take the opponent's times from; without them
  // the call is dropped silently.
  if (StatusPanelVisible() || !timer || !timer->inProgress || !timer->replay()) return;
  const std::optional<std::vector<float>>& opponentTimes = timer->replay()->checkpointTimes;
  const size_t opponentLength = opponentTimes ? opponentTimes->size() : 0;
  const size_t timerLength = timer->checkpointTimes ? timer->checkpointTimes->size() : 0;
  // The sign is tested before the casts, since a negative index would turn into a huge unsigned
  // number. Both lists must hold the index, as they can differ in length.
  if (index >= 0 && static_cast<size_t>(index) < opponentLength && static_cast<size_t>(index) < timerLength) {
    const size_t i = static_cast<size_t>(index);
    // Opponent minus player: 12.5 against 12.1 gives 0.4, shown as "-0.40" in the lead colour.
    ShowTimeDifference((*opponentTimes)[i] - (*timer->checkpointTimes)[i]);
    return;
  }
  engine::Log::Info(Format("Bad index for checkpoints, index is {0}, opponentReplay length {1}, "
                           "RaceTimer checkpoints length {2}",
                           index, opponentLength, timerLength));
}

void RaceUI::HandlePlayerFinishLine(int) {
  const RaceTimer* timer = RaceTimer::Latest();
  if (!timer) return;
  if (!StatusPanelVisible()) ShowCheckpointTime();
  const float clock = RaceTimer::RoundTime(timer->currentTime);
  // At most one of the two lists holds times, those of the side that is ahead in crossings. If the
  // player is level or ahead the time waits there; otherwise the opponent's oldest waiting time is
  // its partner, and the list cannot be empty because it is the longer one.
  if (playerFinishTimes.size() >= opponentFinishTimes.size()) {
    playerFinishTimes.push_back(clock);
  } else {
    // If the opponent crossed at 60.2 and the player at 61.0, this passes -0.8 and the badge reads
    // "+0.80".
    ShowTimeDifference(opponentFinishTimes.front() - clock);
    opponentFinishTimes.pop_front();
  }
}

void RaceUI::HandleOpponentFinishLine(int) {
  const RaceTimer* timer = RaceTimer::Latest();
  if (!timer) return;
  const float clock = RaceTimer::RoundTime(timer->currentTime);
  // Mirrors the player's handler with the lists swapped, so either side may cross first.
  if (opponentFinishTimes.size() >= playerFinishTimes.size()) {
    opponentFinishTimes.push_back(clock);
  } else {
    // The operands swap places with the lists, so the result is still the opponent's time minus
    // the player's and the sign keeps its meaning.
    ShowTimeDifference(clock - playerFinishTimes.front());
    playerFinishTimes.pop_front();
  }
}

// ----------------------------------------------------------------------------- end of run

void RaceUI::HandleReplaySaved() {
  // Outside local mode a saved run ends the HUD's part, so it fades out. In local mode it stays
  // for the comparisons, the upload button and another try.
  if (!StoredSettings::IsLocalMode()) {
    FadeOutHud();
    return;
  }
  const Race* race = Race::Latest();
  const ReplayRecorder* recorder = ReplayRecorder::Latest();
  const std::shared_ptr<const Replay> saved = recorder ? recorder->savedReplay : nullptr;
  if (race && race->opponentCar && saved) ShowTimeDifference(opponentReplayTime - saved->time);
  ShowCheckpointTime();
  // Written after the comparison with the opponent, so when both apply this is the one left on the
  // badge.
  if (race && race->playerReplay && saved) ShowTimeDifference(race->playerReplay->time - saved->time);
  SetShown(uploadReplayButton.get(), true);
}

void RaceUI::FadeOutHud() {
  // Fades to nothing and then deactivates the buttons, so an invisible button cannot be clicked.
  FadeButtonImage(settingsButton.get(), 0, true, false);
  FadeButtonImage(resetButton.get(), 0, true, false);
  for (const engine::Ref<engine::Text>& clock : {timeText, timeLabelText}) {
    if (engine::Text* text = clock.get()) {
      engine::Tweens::Kill(*text);
      // Starts from the full text colour whatever the current one is, since the fade-in may have
      // been stopped halfway just above.
      engine::Tweens::ColorTo(*text, transparentWhite, kClockFadeTime).From(textColor);
    }
  }
  if (gearboxUi) gearboxUi->FadeOut(kClockFadeTime);
}

// ------------------------------------------------------------------------------- per frame

void RaceUI::Update() {
  UpdateClock();
  UpdateStoppage();
  MirrorInput();
}

void RaceUI::UpdateClock() {
  if (const RaceTimer* timer = RaceTimer::Latest()) {
    const float t = ClockTime(*timer);
    // The text is formatted only when the clock moved, and written only when it reads differently.
    if (!(t == shownClock_)) {
      shownClock_ = t;
      SetTextIfChanged(timeText.get(), ToString(t, "##0.00"));
    }
  }
  SetShown(racingAgainstText, false);
}

void RaceUI::UpdateStoppage() {
  const RaceTimer* timer = RaceTimer::Latest();
  // Stoppage counts in server mode only; elsewhere it is 0, and the test below keeps the panel
  // hidden.
  const float stoppage = timer && StoredSettings::IsServerMode() ? timer->StoppageTime() : 0.0f;
  if (!(stoppage > 0 && timer->inProgress)) {
    SetShown(statusPanel, false);
    return;
  }
  const float left = settings->stoppageTime - stoppage;
  // With a `stoppageTime` of 30 and a `timeDisplayTime` of 3, the warning starts when 27 seconds
  // are left. The first 3 seconds stay free for the split times.
  if (left > 0 && left <= settings->stoppageTime - settings->timeDisplayTime) {
    SetShown(statusPanel, true);
    // Rounding up keeps the text from reading 0 while time remains: 0.6 seconds left shows as
    // "1s".
    SetTextIfChanged(statusText.get(), Format("Race ends in... {0}s", static_cast<int>(std::ceil(left))));
    // The split widgets may still be up from a moment ago. The handlers show no new ones while the
    // panel is visible.
    SetShown(checkpointTimeText, false);
    SetShown(checkpointDiff, false);
  } else if (left <= 0) {
    SetShown(statusPanel, false);
    if (DrivingButtons* buttons = drivingButtons.get()) {
      // When the time is used up the player loses the driving buttons. The next race reset shows
      // them again.
      SetShown(&buttons->gameObject(), false);
      buttons->Reset();
    }
  }
  // In the first timeDisplayTime seconds after the other side finished nothing changes.
}

void RaceUI::MirrorInput() {
  // While watching, the driving buttons act as a display of the recorded input; in a live race
  // this must not touch them.
  if (!DuelSession::Instance().watchingReplay) return;
  const Race* race = Race::Latest();
  const CarMovement* car = race ? race->car.get() : nullptr;
  DrivingButtons* buttons = drivingButtons.get();
  // The empty test is needed for the clamp below, whose upper bound would be -1, under its lower
  // bound, and that is undefined.
  if (!car || !car->replay || car->replay->points.empty() || !buttons) return;
  const std::vector<ReplayPoint>& points = car->replay->points;
  // Keeps the pointer inside the recording: with 500 points, 500 becomes 499 and -1 becomes 0.
  const size_t index = static_cast<size_t>(std::clamp(car->replayPointer, 0, static_cast<int>(points.size()) - 1));
  const ReplayPoint& sample = points[index];
  SetButtonHighlight(buttons->goForward.get(), sample.forward);
  SetButtonHighlight(buttons->goBackward.get(), sample.backward);
  SetButtonHighlight(buttons->steerLeft.get(), sample.left);
  SetButtonHighlight(buttons->steerRight.get(), sample.right);
}

// -------------------------------------------------------------------------------- settings

void RaceUI::ShowPage(engine::CanvasGroup* page, bool shown) {
  if (!page) return;
  // A page switch cut off halfway leaves its page shifted and partly faded, so the tweens are
  // stopped before the alpha and x are put back to their resting values.
  engine::Tweens::Kill(page->gameObject());
  if (shown) {
    page->SetAlpha(1);
    engine::RectTransform::Of(page->gameObject())
        ->SetAnchoredPositionX(page == settingsSoundPanel.get() ? soundPageX_ : leavePageX_);
  }
  SetShown(&page->gameObject(), shown);
}

void RaceUI::OnSettingsClicked() {
  // Puts the pages back first, so the panel opens on the sound page even if it was closed on the
  // leave page.
  ShowPage(settingsSoundPanel.get(), true);
  ShowPage(settingsLeavePanel.get(), false);
  engine::GameObject* panel = panelSettings.get();
  if (!panel) return;
  // Works as a toggle, which is why the Close button and other actions inside the panel call this
  // same method to close it. The settings button is shown only while the panel is closed.
  const bool open = !panel->activeSelf();
  panel->SetActive(open);
  SetShown(settingsButton, !open);
}

void RaceUI::SwitchSettingsPanel(engine::CanvasGroup& from, engine::CanvasGroup& to) {
  const float fromX = &from == settingsSoundPanel.get() ? soundPageX_ : leavePageX_;
  const float toX = &to == settingsSoundPanel.get() ? soundPageX_ : leavePageX_;
  const float offset = settingsAnimationOffset;
  const float time = settingsAnimationTime;
  // A second click during a switch starts a new one, so the tweens still running on both pages are
  // dropped first.
  engine::Tweens::Kill(from.gameObject());
  engine::Tweens::Kill(to.gameObject());
  engine::RectTransform& fromRect = *engine::RectTransform::Of(from.gameObject());
  // The pages move in turn: with resting x 0 and an offset of 200, the old page fades out from 0
  // to 200, then the new one fades in from -200 to 0.
  engine::Tweens::AnchorPosX(fromRect, fromX + offset, time);
  const engine::Ref<engine::CanvasGroup> fromRef(&from), toRef(&to);
  // The callback captures the numbers and checked references instead of the HUD, since it runs
  // after the fade, when the HUD or a page may already be destroyed.
  engine::Tweens::Fade(from, 0, time).From(1.0f).OnComplete([fromRef, toRef, fromX, toX, offset, time] {
    engine::CanvasGroup* f = fromRef.get();
    engine::CanvasGroup* t = toRef.get();
    if (f) {
      SetShown(&f->gameObject(), false);
      // Goes back to its resting place while hidden, ready for the next time it is shown.
      engine::RectTransform::Of(f->gameObject())->SetAnchoredPositionX(fromX);
    }
    if (!t) return;
    engine::RectTransform& toRect = *engine::RectTransform::Of(t->gameObject());
    toRect.SetAnchoredPositionX(toX - offset);
    t->SetAlpha(0);
    engine::Tweens::AnchorPosX(toRect, toX, time);
    // The page is activated only when its fade starts, after its x and alpha were set, so it does
    // not appear for a moment at full strength.
    engine::Tweens::Fade(*t, 1, time).From(0.0f).OnStart([toRef] {
      if (toRef) SetShown(&toRef->gameObject(), true);
    });
  });
}

void RaceUI::OnLeaveMenuClicked() {
  if (settingsSoundPanel && settingsLeavePanel) SwitchSettingsPanel(*settingsSoundPanel, *settingsLeavePanel);
}

void RaceUI::OnBackSettingsClicked() {
  if (settingsSoundPanel && settingsLeavePanel) SwitchSettingsPanel(*settingsLeavePanel, *settingsSoundPanel);
}

void RaceUI::OnControlsButtonClicked() {
  StoredSettings::ToggleControls();
  // The button sits on the open panel, so this call closes it after the controls have changed.
  OnSettingsClicked();
}

void RaceUI::OnExitButtonClicked() {
  // A local race has no duel to give up, so it leaves for the start scene at once and the steps
  // below are skipped.
  if (StoredSettings::IsLocalMode()) {
    engine::SceneManager::LoadScene("Initial");
    return;
  }
  SetShown(panelSettings.get(), false);
  DuelSession::Instance().Surrender();
  if (RaceTimer* timer = RaceTimer::Latest()) timer->Stop();
  FadeOutHud();
  if (DrivingInput* input = DrivingInput::Latest()) input->FadeOut();
  if (Race* race = Race::Latest()) {
    if (CarMovement* opponent = race->opponentCar.get()) {
      // The opponent stops following its run; with the race stopped it gets no input.
      opponent->replay.reset();
      opponent->SetupForDriving();
    }
  }
  // Raised last, so listeners find the duel surrendered and the timer, if there is one, stopped.
  OnSurrender.Raise();
}

// --------------------------------------------------------------------------- reset, tools

void RaceUI::OnResetButtonClicked() {
  const RaceTimer* timer = RaceTimer::Latest();
  Race* race = Race::Latest();
  if (!timer || !race) return;
  // During a race the button puts the player's car back to the last completed checkpoint, or
  // restarts the run when it is only being watched. Outside a race it restarts in local mode and
  // does nothing in a duel.
  if (timer->inProgress) {
    if (DuelSession::Instance().watchingReplay) {
      race->Reset();
    } else if (CarMovement* car = race->car.get()) {
      car->SoftReset(timer->lastCompletedCheckpoint.get(), false);
    }
  } else if (StoredSettings::IsLocalMode()) {
    race->Reset();
  }
}

void RaceUI::OnHardResetButtonClicked() {
  // Closes the settings panel, which holds this button, before the race starts again.
  OnSettingsClicked();
  if (Race* race = Race::Latest()) race->Reset();
}

void RaceUI::OnPickOpponentClicked() {
  if (PickOpponent* picker = pickOpponent.get()) {
    picker->Show();
  } else {
    engine::Log::Warning("Race HUD: no opponent picker in the scene");
  }
  OnSettingsClicked();
}

void RaceUI::OnWatchNextReplayClicked() {
  // A watch started from the replay history (one run) ends back at the hub, its state cleared.
  if (ReplayHistory::WatchingFromHistory()) {
    ReplayHistory::EndWatching();
    return;
  }
  DuelSession& duel = DuelSession::Instance();
  // The run to watch next is the one in which the player had the other role. If it was not
  // recorded, the click does nothing.
  const std::shared_ptr<const Replay>& other = duel.playerLeads ? duel.playerTailReplay : duel.playerLeadReplay;
  if (!other) return;
  // After a duel's second run, on to the next duel screen.
  if (duel.IsSecondRace()) {
    engine::SceneManager::LoadScene("Duel");
    return;
  }
  // The role has to change before the reset: the race number shown afterwards is worked out from
  // it. The view also goes back to the player's side.
  duel.playerLeads = !duel.playerLeads;
  duel.watchingOpponent = false;
  if (Race* race = Race::Latest()) race->Reset();
  SetTextIfChanged(watchNextText.get(), "Done watching");
}

void RaceUI::OnWatchOpponentClicked() {
  Race* race = Race::Latest();
  if (!race) return;
  // Called once before and once after the swap. It reads the race's field anew each time, so the
  // first call names the car about to be watched and the second the one the button now offers.
  auto lookName = [race] {
    return race->opponentCarVisuals ? race->opponentCarVisuals->PlayerName : std::string();
  };
  SetTextIfChanged(racingAgainstText.get(), "Watching " + lookName());
  race->SwapGhostAndMainCar();
  SetTextIfChanged(watchOpponentText.get(), "Watch " + lookName());
  DuelSession& duel = DuelSession::Instance();
  duel.watchingOpponent = !duel.watchingOpponent;
}

void RaceUI::OnUploadReplayClicked() {
  const ReplayRecorder* recorder = ReplayRecorder::Latest();
  if (!recorder || !recorder->savedReplay) {
    engine::Log::Warning("Replay is null");
    return;
  }
  ApiClient::UploadReplay(*recorder->savedReplay, StoredSettings::GetLead());
  engine::Log::Info("Replay uploaded");
  // Hidden after one upload; `HandleReplaySaved` shows the button again for the next saved run.
  SetShown(uploadReplayButton.get(), false);
}

// ---------------------------------------------------------------------------------- tuning

namespace {

// An absent field gives the passed value back, so the HUD's default stays.
engine::Color32 ReadColor32(const engine::TuningReader& r, const char* field, engine::Color32 value) {
  if (!r.Has(field)) return value;
  std::vector<int> c;
  r.Required(field, c);
  // The range has to be checked before the casts, because a byte would wrap: 256 would quietly
  // become 0.
  if (c.size() != 4 || std::any_of(c.begin(), c.end(), [](int v) { return v < 0 || v > 255; })) {
    r.Fail(field, "expected [r, g, b, a] from 0 to 255");
  }
  return {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]),
          static_cast<uint8_t>(c[3])};
}

engine::Color ReadColor(const engine::TuningReader& r, const char* field, engine::Color value) {
  if (!r.Has(field)) return value;
  std::vector<float> c;
  r.Required(field, c);
  // Guards the four indexes below, which relies on `Fail` not returning.
  if (c.size() != 4) r.Fail(field, "expected [r, g, b, a] from 0 to 1");
  return {c[0], c[1], c[2], c[3]};
}

}  // namespace

// Writes straight into the HUD field by field, so a bad value partway leaves the earlier fields
// changed and the later ones at their defaults. `gearbox` may be null when the layout has no gear
// display.
void LoadRaceUITuning(RaceUI& hud, GearboxUI* gearbox, const std::string& file) {
  const std::filesystem::path path =
      file.empty() ? engine::TuningFolder() / "RaceUI.json" : std::filesystem::path(file);
  // The tuning file is optional: without it the defaults stay and nothing is logged.
  if (!std::filesystem::exists(path)) return;
  const nlohmann::json json = engine::LoadTuningJson(path);
  const engine::TuningReader r(json, path.string());
  hud.CheckpointLeadColor = ReadColor32(r, "CheckpointLeadColor", hud.CheckpointLeadColor);
  hud.CheckpointBehindColor = ReadColor32(r, "CheckpointBehindColor", hud.CheckpointBehindColor);
  hud.textColor = ReadColor(r, "textColor", hud.textColor);
  r.Optional("raceOrdFadeInTime", hud.raceOrdFadeInTime);
  r.Optional("raceOrderAnimationOffset", hud.raceOrderAnimationOffset);
  r.Optional("fadeInButtonsDelay", hud.fadeInButtonsDelay);
  r.Optional("settingsAnimationOffset", hud.settingsAnimationOffset);
  r.Optional("settingsAnimationTime", hud.settingsAnimationTime);
  r.Optional("countdownSwitchTime", hud.countdownSwitchTime);
  r.Optional("scaleSpeed", hud.scaleSpeed);
  r.Optional("maxScaleText", hud.maxScaleText);
  r.Optional("maxAnimationDuration", hud.maxAnimationDuration);
  if (r.Has("soundToggle")) {
    const engine::TuningReader t = r.Child("soundToggle");
    if (RDToggle* toggle = hud.soundToggle.get()) {
      t.Optional("xOffset", toggle->xOffset);
      t.Optional("animationDuration", toggle->animationDuration);
    }
  }
  if (r.Has("gearboxUi")) {
    const engine::TuningReader g = r.Child("gearboxUi");
    if (gearbox) {
      gearbox->textColor = ReadColor(g, "textColor", gearbox->textColor);
      g.Optional("debug", gearbox->debug);
      g.Optional("debugRpm", gearbox->debugRpm);
    }
  }
}

// --------------------------------------------------------------------------------- builder

RaceUI& CreateRaceUI() {
  // The widgets and their places come from resources/ui/RaceUI.json. A layout that can't be read
  // is logged and leaves the HUD without widgets; the race runs all the same.
  engine::UiLayoutObjects ui;
  try {
    ui = engine::UiLayout::Shared("RaceUI")->BuildCanvas();
  } catch (const engine::TuningError& e) {
    engine::Log::Error("Race HUD: {}", e.what());
  }
  engine::GameObject& object = engine::GameObject::Create("RaceUI");
  RaceUI& hud = object.AddComponent<RaceUI>();
  GearboxUI* gearbox = nullptr;
  const engine::Ref<RaceUI> target(&hud);
  auto bind = [&hud, target](engine::Button* button, void (RaceUI::*handler)()) {
    // Buttons missing from the layout are skipped, so the calls below need no tests of their own.
    if (!button) return;
    button->onClick.AddListener(hud, [target, handler] {
      if (target) ((*target).*handler)();
    });
  };

  if (ui.root()) {
    hud.timeText = ui.Get<engine::Text>("timeText");
    hud.timeLabelText = ui.Get<engine::Text>("timeLabelText");
    hud.countdownText = ui.Get<engine::Text>("countdownText");
    hud.checkpointTimeText = ui.Get<engine::Text>("checkpointTimeText");
    if (engine::GameObject* badge = ui.GetObject("checkpointDiff")) {
      hud.checkpointDiff = engine::RectTransform::Of(*badge);
    }
    hud.checkpointDiffTimeText = ui.Get<engine::Text>("checkpointDiff/checkpointDiffTimeText");
    if (engine::GameObject* panel = ui.GetObject("statusPanel")) hud.statusPanel = engine::RectTransform::Of(*panel);
    hud.statusText = ui.Get<engine::Text>("statusPanel/statusText");
    hud.raceOrdText = ui.Get<engine::Text>("raceOrdText");
    hud.racingAgainstText = ui.Get<engine::Text>("racingAgainstText");
    hud.settingsButton = ui.Get<engine::Button>("settingsButton");
    hud.uploadReplayButton = ui.GetObject("uploadReplayButton");
    hud.watchNextReplay = ui.Get<engine::Button>("watchNextReplay");
    hud.watchNextText = ui.Get<engine::Text>("watchNextReplay/Text");
    hud.watchOpponent = ui.Get<engine::Button>("watchOpponent");
    hud.watchOpponentText = ui.Get<engine::Text>("watchOpponent/Text");

    hud.panelSettings = ui.GetObject("panelSettings");
    // The two pages fade as a whole.
    if (engine::GameObject* page = ui.GetObject("panelSettings/settingsSoundPanel")) {
      hud.settingsSoundPanel = &page->AddComponent<engine::CanvasGroup>();
    }
    if (engine::GameObject* page = ui.GetObject("panelSettings/settingsLeavePanel")) {
      hud.settingsLeavePanel = &page->AddComponent<engine::CanvasGroup>();
    }
    const std::string sound = "panelSettings/settingsSoundPanel/";
    const std::string leave = "panelSettings/settingsLeavePanel/";
    if (engine::Button* toggleButton = ui.Get<engine::Button>(sound + "soundToggle")) {
      RDToggle& toggle = toggleButton->gameObject().AddComponent<RDToggle>();
      if (engine::GameObject* knob = ui.GetObject(sound + "soundToggle/Knob")) {
        toggle.image = engine::RectTransform::Of(*knob);
      }
      const engine::Ref<RDToggle> toggleRef(&toggle);
      // The toggle takes its own clicks; the HUD hears of a change through the subscription made
      // in `Start`.
      toggleButton->onClick.AddListener(toggle, [toggleRef] {
        if (toggleRef) toggleRef->OnClick();
      });
      hud.soundToggle = &toggle;
    }
    hud.hardResetButton = ui.Get<engine::Button>(sound + "hardResetButton");
    hud.pickOpponentButton = ui.Get<engine::Button>(sound + "pickOpponentButton");
    hud.textMoneyLose = ui.Get<engine::Text>(leave + "textMoneyLose");
    hud.textTrophiesLose = ui.Get<engine::Text>(leave + "textTrophiesLose");

    bind(hud.settingsButton.get(), &RaceUI::OnSettingsClicked);
    bind(ui.Get<engine::Button>(sound + "Close"), &RaceUI::OnSettingsClicked);
    bind(ui.Get<engine::Button>(sound + "Controls"), &RaceUI::OnControlsButtonClicked);
    bind(ui.Get<engine::Button>(sound + "LeaveMenu"), &RaceUI::OnLeaveMenuClicked);
    bind(hud.hardResetButton.get(), &RaceUI::OnHardResetButtonClicked);
    bind(hud.pickOpponentButton.get(), &RaceUI::OnPickOpponentClicked);
    bind(ui.Get<engine::Button>(leave + "Back"), &RaceUI::OnBackSettingsClicked);
    bind(ui.Get<engine::Button>(leave + "Exit"), &RaceUI::OnExitButtonClicked);
    bind(ui.Get<engine::Button>("uploadReplayButton"), &RaceUI::OnUploadReplayClicked);
    bind(hud.watchNextReplay.get(), &RaceUI::OnWatchNextReplayClicked);
    bind(hud.watchOpponent.get(), &RaceUI::OnWatchOpponentClicked);

    if (engine::GameObject* display = ui.GetObject("gearboxUi")) {
      gearbox = &display->AddComponent<GearboxUI>();
      gearbox->gearText = ui.Get<engine::Text>("gearboxUi/gearText");
      gearbox->speedText = ui.Get<engine::Text>("gearboxUi/speedText");
      gearbox->kmhText = ui.Get<engine::Text>("gearboxUi/kmhText");
      gearbox->separator = ui.Get<engine::Image>("gearboxUi/separator");
      // The bar's segments, "Segment0" onwards: each one's image is its background, its child
      // "Fill" the fill over it.
      for (int i = 0;; ++i) {
        const std::string segment = "gearboxUi/rpmBar/Segment" + std::to_string(i);
        // The bar's length is whatever the layout holds, counted up to the first missing number:
        // with Segment0 to Segment9 and no Segment10 the loop ends after ten.
        if (!ui.Find(segment)) break;
        engine::Image* background = ui.Get<engine::Image>(segment);
        engine::Image* fill = ui.Get<engine::Image>(segment + "/Fill");
        if (!background || !fill) break;
        fill->type = engine::Image::Type::Filled;
        fill->fillMethod = engine::Image::FillMethod::Horizontal;
        fill->fillOrigin = 0;
        // Background and fill are added as a pair, so the same index means the same segment in
        // both lists.
        gearbox->rpmBackground.push_back(background);
        gearbox->rpmFilled.push_back(fill);
      }
      hud.gearboxUi = gearbox;
    }
  }

  // The reset button is the driving controls' own (its look follows the race there); what a
  // click does is the HUD's.
  if (ResetButton* reset = engine::FindObjectOfType<ResetButton>(true)) {
    hud.resetButton = reset->gameObject().GetComponent<engine::Button>();
    bind(hud.resetButton.get(), &RaceUI::OnResetButtonClicked);
  }

  try {
    // Comes after the widgets are bound, because the record also sets values on the sound toggle
    // and the gear display, which are skipped while they do not exist.
    LoadRaceUITuning(hud, gearbox);
  } catch (const engine::TuningError& e) {
    // The defaults stand in for a bad record; the race goes on.
    engine::Log::Error("Race HUD: {}", e.what());
  }
  return hud;
}

}  // namespace kolvex
