/*
 * Drives the tutorial played during a first duel: balloons over the race, with time frozen while
 * the player reads. One step value, phase, carries the state: Update opens balloons from the
 * countdown clock and the throttle, Show fills and opens the balloon for the current phase, and
 * OnGotItClicked closes it, advances the phase and opens the next one where it follows directly.
 * Ghost overlap and releasing the throttle in the air interrupt this line with balloons of their
 * own, which leave phase alone and end in a 3-2-1 countdown. Start must run first, since it
 * subscribes to the race, timer and recorder events that feed the rest. Freezing goes through the
 * global time scale, so each path that freezes needs a matching way to Unfreeze.
 */
#include "race/tutorial_controller.h"

#include <algorithm>
#include <filesystem>

#include "core/main_thread_invoker.h"
#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/texture.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/tuning.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "platform/analytics.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/replay.h"
#include "race/replay_recorder.h"
#include "race/text_pulse.h"
#include "vehicle/car_movement.h"
#include "vehicle/car_stats.h"
#include "vehicle/driving_buttons.h"
#include "vehicle/driving_input.h"
#include "vehicle/presentation/car_visuals.h"

namespace kolvex {

namespace {

// Tells whether a widget's own object is switched on; an empty reference counts as off. A
// GameObject is asked directly, a component through the object it sits on.
template <class T>
bool ActiveSelf(const engine::Ref<T>& widget) {
  if (!widget) return false;
  if constexpr (std::is_same_v<T, engine::GameObject>) {
    return widget->activeSelf();
  } else {
    return widget->gameObject().activeSelf();
  }
}

// The count picks the balloon's sprite set in FitBalloon, so a "\n" added to a text also changes
// the balloon's height.
int CountLineBreaks(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

}  // namespace

// These names go to the log and to analytics. The switch has no default label, so a compiler can
// warn when a new step is left without a name; a value outside the enum gives an empty string.
const char* TutorialStepName(TutorialStep step) {
  switch (step) {
    case TutorialStep::FirstInstruction: return "FirstInstruction";
    case TutorialStep::Controls: return "Controls";
    case TutorialStep::PerfectStart: return "PerfectStart";
    case TutorialStep::PerfectStartSecond: return "PerfectStartSecond";
    case TutorialStep::PressThrottleNow: return "PressThrottleNow";
    case TutorialStep::SecondRace: return "SecondRace";
    case TutorialStep::SecondRaceSecondInstruction: return "SecondRaceSecondInstruction";
    case TutorialStep::SecondRaceThirdInstruction: return "SecondRaceThirdInstruction";
    case TutorialStep::Outcome: return "Outcome";
  }
  return "";
}

// ------------------------------------------------------------------------------- static queries

bool TutorialController::TutorialSeen() {
  // Outside server mode, or without a user record, the tutorial counts as seen, so Start switches
  // it off. It runs just for a known user whose flag is still unset.
  if (!StoredSettings::IsServerMode()) return true;
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  return !user || user->basictutorialdone();
}

bool TutorialController::ShowPlayerName() const {
  return StoredSettings::IsServerMode() && !TutorialSeen() && phase == TutorialStep::FirstInstruction;
}

bool TutorialController::FadeOutOpponent() {
  // The forced fade comes first because it is needed while time is frozen before race 2, when the
  // race itself is not yet in progress.
  if (forceOpponentFade) return true;
  const RaceTimer* timer = RaceTimer::Latest();
  return DuelSession::Instance().playerLeads && timer && timer->raceStarted && timer->inProgress;
}

void TutorialController::HandleCountdownStep(int step) {
  // Step 0 of the countdown is the moment the opponent gets its run; the other steps change
  // nothing here.
  if (step != 0) return;
  Race* race = Race::Latest();
  CarMovement* opponent = race ? race->opponentCar.get() : nullptr;
  if (!opponent) return;
  const DuelSession& duel = DuelSession::Instance();
  // The opponent drives the role the player does not have: its Tail run when the player leads, its
  // Head run otherwise.
  const std::shared_ptr<const ReplayDto> dto =
      duel.playerLeads ? duel.opponentTailReplayDto() : duel.opponentLeadReplayDto();
  if (!dto) {
    engine::Log::Warning("No opponent run at the start: the opponent car stays where it is");
    return;
  }
  // The run is read into a fresh object, so a failure halfway leaves the car, the race and the
  // timer with what they had.
  auto run = std::make_shared<Replay>();
  try {
    run->FromDto(*dto);
  } catch (const std::exception& e) {
    engine::Log::Error("The opponent's run cannot be read ({}): the opponent car stays where it is", e.what());
    return;
  }
  std::shared_ptr<const Replay> shared = std::move(run);
  opponent->SetupForReplay(shared, false);
  // A run the car refused (unplayable) leaves it parked; the run it took is the one the clock
  // follows and the race shows.
  if (opponent->replay != shared) return;
  race->opponentReplay = shared;
  if (RaceTimer* timer = RaceTimer::Latest()) timer->SetReplay(shared);
}

// ----------------------------------------------------------------------------------- activation

void TutorialController::Start() {
  // Labels and overlay are hidden before the check below, so they are also gone when the tutorial
  // does not run. In that case nothing is subscribed either.
  for (const engine::Ref<engine::GameObject>& label : controlInstructions) SetActive(label, false);
  SetOverlay(false);
  if (TutorialSeen()) {
    gameObject().SetActive(false);
    return;
  }
  if (!settings) settings = std::make_shared<const GameplaySettings>(GameplaySettings::Get());
  // The callbacks hold a Ref instead of a bare this: an event that arrives after the controller is
  // destroyed finds the Ref empty and does nothing.
  engine::Ref<TutorialController> self(this);
  if (Race* race = Race::Latest()) {
    resetSubscription_ = race->OnReset.Subscribe([self] {
      if (self) self->HandleRaceReset();
    });
  }
  if (RaceTimer* timer = RaceTimer::Latest()) {
    // No Ref is needed here, as HandleCountdownStep uses no member of the controller and finds the
    // race and the duel itself.
    countdownSubscription_ = timer->OnCountdownStep.Subscribe([](int step) { HandleCountdownStep(step); });
  }
  if (ReplayRecorder* recorder = ReplayRecorder::Latest()) {
    savedSubscription_ = recorder->OnReplaySaved.Subscribe([self] {
      if (self) self->HandleReplaySaved();
    });
  }
  if (!throttleButton) {
    if (const DrivingButtons* buttons = engine::FindObjectOfType<DrivingButtons>(true)) {
      throttleButton = buttons->goForward;
    }
  }
  if (!gasPedalTransform && throttleButton) gasPedalTransform = engine::RectTransform::Of(throttleButton->gameObject());
  PlaceFinger();
  isTutorialDuel = true;
  platform::Services::analytics()->TutorialStart();
}

// The time scale is global and outlives this object, so a freeze still held is released here.
// froze_ keeps it from undoing a time scale that something else has set.
void TutorialController::OnSingletonDestroy() {
  if (froze_) engine::Time::SetTimeScale(1);
  froze_ = false;
  keepSoundOnTimeStop = false;
  forceOpponentFade = false;
}

void TutorialController::PlaceFinger() {
  engine::RectTransform* pedal = gasPedalTransform.get();
  if (!pedal || !imageFinger) return;
  // Above and left of the pedal: its corner, 30 canvas units further out.
  const engine::Vector2 size = pedal->size();
  // The offset is in canvas units and the position in world units; the pedal's scale converts
  // between them. A pedal of 200 x 100 at scale 0.5 puts the finger at (-130, 80) * 0.5 = (-65,
  // 40) from the pedal's position.
  const float unit = pedal->lossyScale().x;
  const engine::Vector3 at = pedal->position() +
                             engine::Vector3(-size.x / 2 - 30, size.y / 2 + 30, 0) * unit;
  imageFinger->transform().SetPosition(at);
}

// ------------------------------------------------------------------------------------ per frame

bool TutorialController::ShouldFreezeAtStart(bool throttle) const {
  // True at GO of a Tail race while the throttle is up and the clock has not moved. The phase test
  // makes it fire once: Update sets PressThrottleNow right after, and the comparison relies on the
  // order of the enum.
  const RaceTimer* timer = RaceTimer::Latest();
  return timer && timer->raceStarted && timer->currentTime <= 0 && timer->countdown <= 0 && !throttle &&
         !DuelSession::Instance().playerLeads && phase < TutorialStep::PressThrottleNow;
}

float TutorialController::PerfectStartTime() const {
  const Race* race = Race::Latest();
  const CarMovement* car = race ? race->car.get() : nullptr;
  // Without a car or its stats the acceleration counts as 0, and without settings the result is 0,
  // so throttle at any moment of the countdown is then too early.
  const float acceleration = car && car->carStats ? car->carStats->acceleration : 0.0f;
  return settings ? settings->GetTutorialPerfectStartTime(acceleration) : 0.0f;
}

// The order of the blocks matters: the phase is brought up to date by the clock first, and the
// freeze at GO comes before the block that times the frozen start, which therefore begins counting
// in the same frame.
void TutorialController::Update() {
  RaceTimer* timer = RaceTimer::Latest();
  const DrivingInput* input = DrivingInput::Latest();
  const bool throttle = input && input->lastInput.forward;
  const bool head = DuelSession::Instance().playerLeads;

  // 1. The race clock runs in the Tail race: race 1's lessons are over.
  if (timer && timer->currentTime > 0 && !head && phase < TutorialStep::SecondRace) {
    engine::Log::Info("Move tutorial to second race instruction");
    phase = TutorialStep::SecondRace;
  }
  // 2. The balloons of the start countdown.
  if (timer && timer->countdown > 0) {
    // With limits of, say, 3 s and 2 s, the welcome opens at 3 s left; its got-it moves phase to
    // Controls, whose balloon waits until 2 s. Show returns at once while a balloon is open, so
    // asking again in later frames does no harm.
    if (timer->countdown <= tutorialCountDownStartTime && phase == TutorialStep::FirstInstruction) {
      Show();
    } else if (timer->countdown <= tutorialCountdownControlsTime && phase == TutorialStep::Controls) {
      Show();
    }
  }
  // 3.
  if (throttle) throttleEverPressed = true;
  // 4. The 3-2-1 after a jump or overlap balloon.
  if ((jumpInstructionShown || overlapInstructionShown) && !GotItShown()) TickResumeCountdown();
  // 5. Pressed too early: the countdown starts again from 4 s.
  if (phase == TutorialStep::PerfectStartSecond && throttle && timer &&
      timer->countdown > PerfectStartTime()) {
    // Phase stays at PerfectStartSecond after the balloon closes, so another early press restarts
    // the countdown and explains it again.
    timer->Reset(4);
    Show();
  }
  // 6. GO without the throttle: frozen until it is pressed.
  if (ShouldFreezeAtStart(throttle)) {
    engine::Log::Info("Set time scale to 0 tutorial phase is {}", TutorialStepName(phase));
    Freeze();
    phase = TutorialStep::PressThrottleNow;
    // The sound goes on through the short wait with nothing on screen; the flag is dropped again
    // when the balloon opens.
    keepSoundOnTimeStop = true;
  } else if (phase == TutorialStep::PressThrottleNow && throttle) {
    // Pressing the throttle is the answer to this balloon, so it takes the path of the got-it
    // button: overlay and finger go, time runs, and phase moves on to SecondRace.
    OnGotItClicked();
  }
  // 7. The throttle button flashes from red back to its colour.
  if (throttleButtonFlashing) {
    // Show has frozen time when the flash starts, so it must advance by unscaled time. A duration
    // of 0 gives t = 1 and ends it in the first frame.
    throttleButtonFlashTime += engine::Time::unscaledDeltaTime();
    const float t = redButtonAnimationDuration > 0 ? throttleButtonFlashTime / redButtonAnimationDuration : 1.0f;
    SetThrottleColor(engine::Lerp(redForwardButtonColor, savedThrottleButtonColor, t));
    if (t >= 1) throttleButtonFlashing = false;
  }
  // 8. Frozen at GO: the press-throttle balloon and the finger after a moment of real time.
  if (phase == TutorialStep::PressThrottleNow && engine::Time::timeScale() == 0) {
    frozenStartTime += engine::Time::unscaledDeltaTime();
    if (frozenStartTime >= pressThrottleInstructionsDelay) {
      // The finger is placed just before it appears, not in the frames after. The got-it button is
      // hidden since the throttle itself closes this balloon.
      if (!ActiveSelf(imageFinger)) PlaceFinger();
      SetActive(imageFinger, true);
      SetActive(buttonNextContainer, false);
      keepSoundOnTimeStop = false;
      Show();
    }
  }
}

// --------------------------------------------------------------------------------- the balloon

void TutorialController::SetOverlay(bool open) {
  // The flag is kept beside the panel's own state because Show uses it to tell whether a balloon
  // is already open, even when no panel is set.
  overlayOpen_ = open;
  SetActive(overlayPanel, open);
}

// Reads the button container's own state, which SetOverlay does not change. OnGotItClicked closes
// the overlay before ResumeAfterInstruction asks this, and the answer must still be yes.
bool TutorialController::GotItShown() const { return ActiveSelf(buttonNextContainer); }

void TutorialController::Freeze() {
  engine::Time::SetTimeScale(0);
  froze_ = true;
}

void TutorialController::Unfreeze() {
  engine::Time::SetTimeScale(1);
  froze_ = false;
}

void TutorialController::Show() {
  // Update may call this in many frames in a row. Without the guard it would send the analytics
  // step again and restart the throttle flash, saving a half-red colour as the button's own.
  if (overlayOpen_) return;
  SetOverlay(true);
  // Must come before SetPhaseText, which hides the skip button again for the controls step.
  SetActive(skipButton, true);
  SetPhaseText();
  Freeze();
  const bool pressNow = phase == TutorialStep::PressThrottleNow;
  if (engine::Image* dim = darkOverlayImage.get()) {
    dim->SetColor(dim->color().WithAlpha(pressNow ? 0.5f : 0.0f));
    // The dim layer keeps touches off the game, except the throttle the finger points to.
    dim->raycastTarget = !pressNow;
  }
  SetActive(gradient, !pressNow);
  SetActive(tailImage, phase == TutorialStep::SecondRaceSecondInstruction);
  SetActive(headImage, phase == TutorialStep::SecondRaceThirdInstruction);
  if (hideRaceCountdownText) hideRaceCountdownText();
  if (phase == TutorialStep::PerfectStartSecond) {
    throttleButtonFlashTime = 0;
    if (const DrivingButton* button = throttleButton.get(); button && button->image()) {
      // The colour to return to is taken before the flash begins. StopThrottleFlash restores it
      // when the balloon closes, so the next time round the true colour is read again.
      savedThrottleButtonColor = button->image()->color();
    }
    throttleButtonFlashing = true;
  }
}

std::string TutorialController::Highlight(const std::string& word) const {
  return "<color=" + highlightColor + ">" + word + "</color>";
}

// Builds the text of the current phase and, for the controls step, also switches the labels on and
// the role display and skip button off. OnGotItClicked undoes the labels and the role display.
void TutorialController::SetPhaseText() {
  const std::string& h = highlightColor;
  std::string s;
  switch (phase) {
    case TutorialStep::FirstInstruction:
      s = "Welcome to <color=" + h + ">Kolvex</color>.\nHere, it's all about <color=" + h +
          ">1v1 races - duels</color>, against real opponents.";
      break;
    case TutorialStep::Controls:
      s = "These are your controls.";
      for (const engine::Ref<engine::GameObject>& label : controlInstructions) SetActive(label, true);
      SetActive(duelRole, false);
      SetActive(skipButton, false);
      break;
    case TutorialStep::PerfectStart:
      s = "To get the <color=" + h + ">perfect start</color>, press and hold <color=" + h +
          ">throttle when the race starts.</color>";
      break;
    case TutorialStep::PerfectStartSecond:
      s = "Don\u2019t press throttle <color=" + h + ">too early</color>. </color>It will cause <color=" + h +
          ">wheel spin</color> and <color=" + h + ">slow you down</color>.\nTo get the perfect start, <color=" + h +
          ">press and hold</color> throttle <color=" + h + ">exactly when the race starts.</color>";
      break;
    case TutorialStep::PressThrottleNow:
      s = throttleEverPressed ? "<color=" + h + ">Press</color> throttle <color=" + h + ">NOW!</color>"
                              : "To get the perfect start <color=" + h + ">press and hold</color>, throttle <color=" +
                                    h + ">exactly when the race starts.</color>";
      break;
    case TutorialStep::SecondRace: {
      const DuelSession& duel = DuelSession::Instance();
      const std::shared_ptr<const Replay>& race1 = duel.playerTailReplay;
      const std::shared_ptr<const ReplayDto> head = duel.opponentLeadReplayDto();
      const float headTime = head ? head->laptime() : 0.0f;
      // A win needs a positive time below the opponent's, or any positive time against a negative
      // one. For example 61.2 s against 63.0 s is won; 63.0 s against 63.0 s is not.
      const bool won = race1 && race1->time > 0 && (race1->time < headTime || headTime < 0);
      s = won ? "You <color=" + h + ">won</color> the first race, but that's only <color=" + h +
                    ">half of the match.</color>\nDuels consist of <color=" + h + ">two races</color> on the same track."
              : "You <color=" + h + ">lost</color> the first race, but that's <color=" + h +
                    ">not the end of the world.</color>\nDuels consist of <color=" + h +
                    ">two races</color> on the same track.";
      break;
    }
    case TutorialStep::SecondRaceSecondInstruction:
      s = "Last time you were <color=" + tailColor + ">Tail</color>.";
      break;
    case TutorialStep::SecondRaceThirdInstruction:
      s = "This time you are <color=" + headColor + ">Head</color> which means you <color=" + h +
          ">start in front</color> but <color=" + h + ">the opponent is hidden</color> during the race.";
      break;
    // The outcome balloon gets its text from ShowOutcomeInstruction and does not pass through
    // here.
    default:
      break;
  }
  if (text) text->SetText(std::move(s));
  FitBalloon();
  // The number sent is the step's value in the enum, so reordering the enum changes what analytics
  // receives.
  platform::Services::analytics()->TutorialStep(static_cast<int>(phase), {{"name", TutorialStepName(phase)}});
}

void TutorialController::FitBalloonImage(engine::Image* image, const std::shared_ptr<engine::Sprite>& sprite) {
  if (!image) return;
  if (sprite) image->SetSprite(sprite);
  // Going back to the native size first keeps the stretch below from piling up: a sprite 100 high
  // becomes 120 however many times the balloon is fitted.
  image->SetNativeSize();
  if (engine::RectTransform* rt = image->rectTransform()) {
    rt->SetSizeDelta({rt->sizeDelta().x, rt->sizeDelta().y * 1.2f});
  }
}

// Sizes the balloon to the text already set, so it must be called after SetText. The sprites go
// first, because setting them resets the widths that are written further down.
void TutorialController::FitBalloon() {
  const std::string shown = text ? text->text() : std::string();
  // No line break takes set 0, one takes set 1, and two or more take set 2, the last one.
  const size_t set = static_cast<size_t>(std::min(CountLineBreaks(shown), 2));
  FitBalloonImage(imageLeftBackground.get(), leftBackgroundSprite[set]);
  FitBalloonImage(imageRightBackground.get(), rightBackgroundSprite[set]);
  FitBalloonImage(imageMidBackground.get(), midBackgroundSprite[set]);
  engine::RectTransform* mid = midBackgroundRect.get();
  const float h = mid ? mid->sizeDelta().y : 0.0f;
  const float preferred = text ? text->preferredWidth() : 0.0f;
  // The two sides share what the middle piece does not cover. With padding 40, text 600 wide and a
  // middle of 200, each side is 40 + 300 - 100 = 240, and the whole is 2 * 240 + 200 = 680: the
  // text plus 40 at both ends.
  const float side = textPadding + preferred / 2 - midBackgroundWidth / 2;
  for (engine::RectTransform* piece : {leftBackgroundRect.get(), rightBackgroundRect.get()}) {
    if (piece) piece->SetSizeDelta({side, piece->sizeDelta().y});
  }
  if (mid) mid->SetSizeDelta({midBackgroundWidth, h});
  if (engine::RectTransform* images = imageContainer.get()) {
    // As wide as the three pieces, so the text laid over it spans the balloon.
    images->SetSizeDelta({2 * side + midBackgroundWidth, h});
  }
  if (engine::RectTransform* container = tutorialContainer.get()) {
    const float buttons = buttonContainer ? buttonContainer->size().y : 0.0f;
    container->SetSizeDelta({container->sizeDelta().x, buttons + h});
  }
}

// ----------------------------------------------------------------------------------- got it

void TutorialController::OnGotItClicked() {
  // Reached from a throttle press at GO, from the skip button and from the end of the 3-2-1, so it
  // closes everything a balloon may have opened, whichever one it was.
  SetOverlay(false);
  SetActive(imageFinger, false);
  SetActive(tailImage, false);
  SetActive(headImage, false);
  for (const engine::Ref<engine::GameObject>& label : controlInstructions) SetActive(label, false);
  // Checked before the phase is touched: the jump and overlap balloons can come at any step and
  // must not advance the lessons.
  if (jumpInstructionShown || overlapInstructionShown) {
    ResumeAfterInstruction();
    return;
  }
  // Must precede AdvancePhase, after which phase is no longer Controls.
  if (phase == TutorialStep::Controls) SetActive(duelRole, true);
  // The outcome is the end of the lessons, so time runs again and phase is not advanced past it.
  if (phase == TutorialStep::Outcome) {
    Unfreeze();
    return;
  }
  AdvancePhase();
  ShowNextStep();
}

void TutorialController::AdvancePhase() {
  Unfreeze();
  if (phase == TutorialStep::PerfectStartSecond) StopThrottleFlash();
  // Two steps hold their place. PerfectStartSecond waits for the start and may be explained again;
  // SecondRaceThirdInstruction must be seen a second time by ShowNextStep, which then starts the
  // opponent's fade.
  if (phase != TutorialStep::PerfectStartSecond && phase != TutorialStep::SecondRaceThirdInstruction) {
    phase = static_cast<TutorialStep>(static_cast<int>(phase) + 1);
  }
}

void TutorialController::ShowNextStep() {
  switch (phase) {
    case TutorialStep::PerfectStart:
    case TutorialStep::SecondRaceSecondInstruction:
      Show();
      break;
    case TutorialStep::SecondRaceThirdInstruction:
      // The first pass, coming from the Tail balloon, shows the Head balloon. Closing that one
      // leads here again with the flag set, and the fade takes its turn.
      if (!headIntroShown) {
        Show();
        headIntroShown = true;
      } else {
        // The opponent fades out over the frozen start; time runs again once it is gone.
        engine::Ref<TutorialController> self(this);
        MainThreadInvoker::Instance().InvokeAfterRealTime(
            [self] {
              if (self) self->StartOpponentFade();
            },
            fadeOutDelay);
        // AdvancePhase has just let time run, so it is stopped again for the fade. The wait above
        // is in real time because scaled time stands still.
        Freeze();
      }
      break;
    default:
      // The next balloon opens from its own trigger.
      SetActive(buttonNextContainer, true);
      break;
  }
}

void TutorialController::StopThrottleFlash() {
  throttleButtonFlashing = false;
  SetThrottleColor(savedThrottleButtonColor);
}

void TutorialController::SetThrottleColor(const engine::Color& color) {
  if (DrivingButton* button = throttleButton.get()) button->SetButtonColor(color);
}

// ------------------------------------------------------------------------ the opponent's fade

void TutorialController::StartOpponentFade() {
  // Makes FadeOutOpponent answer yes although race 2 is not running yet. HandleReplaySaved and
  // OnSingletonDestroy clear it.
  forceOpponentFade = true;
  // Without an opponent car nothing fades and nothing would let time run again.
  const Race* race = Race::Latest();
  if (!race || !race->opponentCar || !race->opponentCarVisuals) {
    engine::Log::Warning("No opponent car to fade out before race 2");
    HandleOpponentFadeFinished();
  }
}

// Time stays frozen for one more fadeOutDelay after the fade. With a delay of 0.5 s the start is
// held for 0.5 s, the fade itself and another 0.5 s.
void TutorialController::HandleOpponentFadeFinished() {
  // The fade of this start is handled once; a later fade in the race must not schedule another
  // Unfreeze.
  fadeFinishedSubscription_.Reset();
  engine::Ref<TutorialController> self(this);
  MainThreadInvoker::Instance().InvokeAfterRealTime(
      [self] {
        if (self) self->Unfreeze();
      },
      fadeOutDelay);
}

// ------------------------------------------------------------------------ the resume countdown

void TutorialController::ResumeAfterInstruction() {
  // OnGotItClicked comes here twice for one balloon. The first time the button is visible, so the
  // overlay is opened again and the 3-2-1 begins; the second time, at the end of the count, the
  // button is hidden, so it is restored and time runs.
  if (GotItShown()) {
    SetOverlay(true);
    SetActive(buttonNextContainer, false);
    SetActive(resumingInText, true);
    resumeCount = 3;
    resumeStepTimer = countdownStepDuration;
    ShowCountdownNumber(3);
  } else {
    SetActive(buttonNextContainer, true);
    Unfreeze();
    HideCountdownText();
    SetActive(resumingInText, false);
  }
}

void TutorialController::TickResumeCountdown() {
  // Time is frozen during the count, hence the unscaled step. Each number lasts
  // countdownStepDuration: at 1 s the numbers 3, 2 and 1 take about 3 s in all.
  resumeStepTimer -= engine::Time::unscaledDeltaTime();
  if (resumeStepTimer > 0) return;
  if (resumeCount != 1) {
    --resumeCount;
    resumeStepTimer = countdownStepDuration;
    ShowCountdownNumber(resumeCount);
  } else {
    OnGotItClicked();
    // Cleared after OnGotItClicked, which needs a flag still set to reach ResumeAfterInstruction;
    // cleared earlier, the call would advance the lesson phase instead.
    jumpInstructionShown = overlapInstructionShown = false;
  }
}

void TutorialController::ShowCountdownNumber(int n) {
  if (n < 1 || n > 3) return;
  engine::Text* number = countdownText.get();
  if (!number) return;
  // A pulse cut short can leave the text enlarged, so the scale starts again from 1.
  number->transform().SetLocalScale({1, 1, 1});
  number->SetText(std::to_string(n));
  number->gameObject().SetActive(true);
  // The former pulse is stopped first, or two routines would scale the same text. A value of 0
  // means that none was started yet.
  if (pulse_ != 0) StopRoutine(pulse_);
  pulse_ = StartRoutine(TextPulse::PulseText(*number, scaleSpeed, maxScaleText, countdownStepDuration));
  Invoke("HideCountdownText", 1 - countdownSwitchTime, [this] { HideCountdownText(); });
}

void TutorialController::HideCountdownText() { SetActive(countdownText, false); }

// ----------------------------------------------------------------------------------- race reset

void TutorialController::HandleRaceReset() {
  DuelSession& duel = DuelSession::Instance();
  const std::shared_ptr<const UserDto> user = duel.user();
  Race* race = Race::Latest();
  engine::Ref<TutorialController> self(this);
  // 1. Race 1 is done: race 2's balloons, and the opponent's fade before its start.
  if (duel.playerTailReplay && user && !user->basictutorialdone()) {
    phase = TutorialStep::SecondRace;
    Invoke("Show", secondRaceDelay, [this] { Show(); });
    if (race) {
      fadeStartedSubscription_ = race->OnOpponentFadeStarted.Subscribe([self] {
        if (self) self->fadeStartedSubscription_.Reset();
      });
      fadeFinishedSubscription_ = race->OnOpponentFadeFinished.Subscribe([self] {
        if (self) self->HandleOpponentFadeFinished();
      });
    }
  }
  // 2. The ghost overlap is taught in a Tail race.
  const bool overlapDone = user && user->opponentoverlaptutorialdone();
  // Without a user record the lesson counts as not yet given; the same holds for the jump lesson
  // below.
  if (!overlapDone && !duel.playerLeads) {
    if (CarMovement* opponent = race ? race->opponentCar.get() : nullptr) {
      overlapSubscription_ = opponent->OnOpponentOverlap.Subscribe([self] {
        if (self) self->HandleOpponentOverlap();
      });
    }
  }
  // Drops the subscription left from the Tail race, as the overlap lesson is not given while the
  // player leads.
  if (duel.playerLeads) overlapSubscription_.Reset();
  // 3. Releasing the throttle in the air, in either race.
  const bool jumpDone = user && user->jumpgaspedaltutorialdone();
  if (!jumpDone) {
    if (CarMovement* car = race ? race->car.get() : nullptr) {
      jumpSubscription_ = car->OnJumpThrottleRelease.Subscribe([self] {
        if (self) self->HandleJumpThrottleRelease();
      });
    }
  }
}

// ------------------------------------------------------------------- the easier run for race 2

void TutorialController::HandleReplaySaved() {
  forceOpponentFade = false;
  DuelSession& duel = DuelSession::Instance();
  const std::shared_ptr<const Replay> race1 = duel.playerTailReplay;
  const std::shared_ptr<const ReplayDto> head = duel.opponentLeadReplayDto();
  // An easier opponent is fetched just for a lost race 1: a negative time or one above the
  // opponent's. 65 s against 62 s asks for one; 60 s, or an equal 62 s, keeps the run already
  // there.
  if (!race1 || !head || !(race1->time < 0 || race1->time > head->laptime())) return;
  engine::Log::Info("Loading slower opponent replay");
  savedSubscription_.Reset();
  if (!backend.GetTrackReplay) return;
  // The duel's id is taken now and handed back with the answer, so a run that arrives after a new
  // duel has begun can be refused. The callback captures nothing of this controller and works
  // without it.
  const DuelSession::DuelId requestedIn = duel.duelId();
  backend.GetTrackReplay(
      race1->time, race1->trackName,
      [requestedIn](std::shared_ptr<const ReplayDto> dto) {
        const char* kFailed = "Failed to load opponent replay for second race ";
        DuelSession& session = DuelSession::Instance();
        if (!dto || !dto->has_player()) {
          engine::Log::Error("{}{}", kFailed, "(no run in the answer): the first run stays");
          return;
        }
        // Race 2 has started with the first run, which is the one raced and scored.
        const RaceTimer* timer = RaceTimer::Latest();
        if (session.duelResult || (session.IsSecondRace() && timer && timer->raceStarted)) {
          engine::Log::Error("{}{}", kFailed, "(it came after the start of race 2): the first run stays");
          return;
        }
        try {
          // This Replay is a trial reading and is thrown away; the session stores the DTO, from
          // which HandleCountdownStep builds the run at the start of race 2.
          Replay run;
          run.FromDto(*dto);
          if (std::optional<std::string> problem = run.PlaybackProblem()) {
            engine::Log::Error("{}({}): the first run stays", kFailed, *problem);
            return;
          }
        } catch (const std::exception& e) {
          engine::Log::Error("{}({}): the first run stays", kFailed, e.what());
          return;
        }
        engine::Log::Info("Loaded opponent replay");
        if (!session.SetOpponentTailReplayDto(std::move(dto), requestedIn)) {
          engine::Log::Warning("The easier run belongs to an earlier duel: dropped");
        }
      },
      [](const std::string& message) {
        engine::Log::Error("Failed to load opponent replay for second race {}", message);
      });
}

// ---------------------------------------------------------------------- overlap and the jump

void TutorialController::HandleOpponentOverlap() {
  const RaceTimer* timer = RaceTimer::Latest();
  // Returning before the subscription is reset keeps the lesson open for an overlap later in the
  // race.
  if (!timer || !timer->inProgress) return;
  const std::string& h = highlightColor;
  if (text) {
    text->SetText("Your opponent is a ghost but <color=" + h + ">overlapping</color> them will <color=" + h +
                  ">slow you down</color>. Try to <color=" + h + ">avoid it</color>.");
  }
  FitBalloon();
  // Opened directly and not through Show, which would put the text of the current phase in place
  // of this one.
  SetOverlay(true);
  SetActive(skipButton, false);
  // The balloon closes with its got-it button, then the 3-2-1 runs.
  SetActive(buttonNextContainer, true);
  Freeze();
  // The lesson is given once: the subscription ends here, and the saved flag keeps HandleRaceReset
  // from subscribing again.
  overlapSubscription_.Reset();
  overlapInstructionShown = true;
  UserDto flags;
  flags.set_opponentoverlaptutorialdone(true);
  SaveFlags(flags);
  platform::Services::analytics()->TutorialStep(kOverlapStepIndex, {{"name", "OpponentOverlap"}});
}

// Same course as the overlap lesson: outside a running race the subscription is kept, otherwise it
// ends, the flag is saved and the 3-2-1 follows the balloon.
void TutorialController::HandleJumpThrottleRelease() {
  const RaceTimer* timer = RaceTimer::Latest();
  if (!timer || !timer->inProgress) return;
  jumpInstructionShown = true;
  ShowJumpInstruction();
  jumpSubscription_.Reset();
  UserDto flags;
  flags.set_jumpgaspedaltutorialdone(true);
  SaveFlags(flags);
}

void TutorialController::ShowJumpInstruction() {
  const std::string& h = highlightColor;
  if (text) {
    text->SetText("<color=" + h + ">Releasing</color> throttle <color=" + h + ">in air</color> will <color=" + h +
                  ">slow you down.</color>");
  }
  FitBalloon();
  SetOverlay(true);
  SetActive(buttonNextContainer, true);
  SetActive(skipButton, false);
  Freeze();
  platform::Services::analytics()->TutorialStep(kJumpStepIndex, {{"name", "JumpThrottleRelease"}});
}

// --------------------------------------------------------------------------------- the outcome

void TutorialController::ShowOutcomeInstruction() {
  if (text) text->SetText("After both races, the driver with " + Highlight("better total time wins."));
  FitBalloon();
  SetOverlay(true);
  SetActive(buttonNextContainer, true);
  SetActive(skipButton, false);
  if (balloonTransform) balloonTransform->SetAnchoredPositionY(-110);
  SetActive(gradient, false);
  // With phase at Outcome, the got-it button closes the balloon and lets time run without looking
  // for a next step.
  phase = TutorialStep::Outcome;
  platform::Services::analytics()->TutorialStep(kOutcomeStepIndex, {{"name", TutorialStepName(TutorialStep::Outcome)}});
}

// ------------------------------------------------------------------------------- skip and save

void TutorialController::OnSkipClicked() {
  isTutorialDuel = false;
  // Closes the open balloon, but may also open the next one and freeze time again. That is why
  // both save handlers call Unfreeze when the player is leaving.
  OnGotItClicked();
  DuelSession& duel = DuelSession::Instance();
  if (const std::shared_ptr<const UserDto> user = duel.user()) {
    // The record is shared read-only: the duel session gets a changed copy.
    auto skipped = std::make_shared<UserDto>(*user);
    skipped->set_basictutorialdone(true);
    // Set before the save is answered, so TutorialSeen is true from here on.
    duel.SetUser(std::move(skipped));
  }
  // Must be set before SaveFlags, whose callbacks read it.
  leaveAfterSave = true;
  // Without this a race reset before the scene changes could start the lessons of race 2.
  resetSubscription_.Reset();
  UserDto flags;
  flags.set_basictutorialdone(true);
  flags.set_opponentoverlaptutorialdone(true);
  SaveFlags(flags);
  gameObject().SetActive(false);
  platform::Services::analytics()->TutorialSkip();
}

// Sends a record in which just the flags to change are set. The answers come back through a Ref,
// so they are dropped if the controller is gone by then.
void TutorialController::SaveFlags(const UserDto& flags) {
  if (!backend.UpdateUser) return;
  engine::Ref<TutorialController> self(this);
  backend.UpdateUser(
      flags,
      [self](const UserDto& user) {
        if (self) self->HandleUserSaved(user);
      },
      [self](const std::string& message) {
        if (self) self->HandleUserSaveError(message);
      });
}

void TutorialController::HandleUserSaved(const UserDto& user) {
  engine::Log::Info("User tutorial progress saved");
  // The returned record replaces the session's user, so the next reset decides by the saved flags
  // which lessons are left.
  DuelSession::Instance().SetUser(std::make_shared<const UserDto>(user));
  if (leaveAfterSave) {
    // Time must run again before the scene changes, as the time scale is global and would carry
    // over.
    Unfreeze();
    engine::SceneManager::LoadScene("Initial");
  }
}

void TutorialController::HandleUserSaveError(const std::string& message) {
  engine::Log::Error("Failed to save user data {}", message);
  // A Skip that could not be saved leaves the player in the race, which must not stay frozen.
  if (leaveAfterSave) Unfreeze();
}

// ------------------------------------------------------------------------------------- tuning

void LoadTutorialTuning(TutorialController& tutorial) {
  // A field missing from the file keeps the value the controller already has, so the file may list
  // just what differs.
  const std::filesystem::path file = engine::TuningFolder() / "Tutorial.json";
  const nlohmann::json json = engine::LoadTuningJson(file);
  const engine::TuningReader r(json, file.string());
  r.OptionalNotNegative("secondRaceDelay", tutorial.secondRaceDelay);
  r.OptionalNotNegative("textPadding", tutorial.textPadding);
  r.OptionalNotNegative("midBackgroundWidth", tutorial.midBackgroundWidth);
  r.OptionalNotNegative("pressThrottleInstructionsDelay", tutorial.pressThrottleInstructionsDelay);
  r.OptionalNotNegative("countdownStepDuration", tutorial.countdownStepDuration);
  r.OptionalNotNegative("tutorialCountDownStartTime", tutorial.tutorialCountDownStartTime);
  r.OptionalNotNegative("tutorialCountdownControlsTime", tutorial.tutorialCountdownControlsTime);
  r.OptionalNotNegative("fadeOutDelay", tutorial.fadeOutDelay);
  r.OptionalNotNegative("jumpThrottleReleaseMinHeight", tutorial.jumpThrottleReleaseMinHeight);
  r.OptionalNotNegative("redButtonAnimationDuration", tutorial.redButtonAnimationDuration);
  r.OptionalNotNegative("scaleSpeed", tutorial.scaleSpeed);
  r.OptionalNotNegative("maxScaleText", tutorial.maxScaleText);
  r.OptionalNotNegative("countdownSwitchTime", tutorial.countdownSwitchTime);
  // The colours go into rich-text tags: they must read as colours there.
  for (auto [field, value] : {std::pair<const char*, std::string*>{"highlightColor", &tutorial.highlightColor},
                              {"headColor", &tutorial.headColor},
                              {"tailColor", &tutorial.tailColor}}) {
    r.Optional(field, *value);
    // Tested after the optional read, so a value that was not in the file is checked as well. The
    // leading '#' is required separately from the colour being readable.
    if (value->empty() || (*value)[0] != '#' || !engine::Color::FromHtml(*value)) {
      r.Fail(field, "expected a colour such as \"#0048FF\"");
    }
  }
  engine::OptionalColor(r, "redForwardButtonColor", tutorial.redForwardButtonColor);
  // Compared once both values are read, since the file may give one and leave the other at its
  // default. 3 and 2 pass; 2 and 2 are reported, because the controls balloon needs a later moment
  // than the welcome.
  if (tutorial.tutorialCountdownControlsTime >= tutorial.tutorialCountDownStartTime) {
    r.Fail("tutorialCountdownControlsTime", "must be below tutorialCountDownStartTime (the controls come second)");
  }
}

}  // namespace kolvex
