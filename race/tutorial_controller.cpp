#include "race/tutorial_controller.h"

#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "kolvex.pb.h"
#include "platform/analytics.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "race/race_timer.h"

namespace kolvex {

namespace {

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

}  // namespace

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

bool TutorialController::TutorialSeen() {
  if (!StoredSettings::IsServerMode()) return true;
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  return !user || user->basictutorialdone();
}

bool TutorialController::ShowPlayerName() const {
  return StoredSettings::IsServerMode() && !TutorialSeen() && phase == TutorialStep::FirstInstruction;
}

bool TutorialController::FadeOutOpponent() {
  if (forceOpponentFade) return true;
  const RaceTimer* timer = RaceTimer::Latest();
  return DuelSession::Instance().playerLeads && timer && timer->raceStarted && timer->inProgress;
}

void TutorialController::Start() {
  SetActive(overlayPanel, false);
  if (TutorialSeen()) {
    gameObject().SetActive(false);
    return;
  }
  isTutorialDuel = true;
  platform::Services::analytics()->TutorialStart();
}

void TutorialController::ShowOutcomeInstruction() {
  const std::string& h = highlightColor;
  if (text) text->SetText("After both races, the driver with <color=" + h + ">better total time wins.</color>");
  SetActive(overlayPanel, true);
  SetActive(buttonNextContainer, true);
  SetActive(skipButton, false);
  if (balloonTransform) balloonTransform->SetAnchoredPositionY(-110);
  SetActive(gradient, false);
  phase = TutorialStep::Outcome;
  platform::Services::analytics()->TutorialStep(kOutcomeStepIndex, {{"name", TutorialStepName(TutorialStep::Outcome)}});
}

void TutorialController::OnGotItClicked() {
  SetActive(overlayPanel, false);
  if (phase == TutorialStep::Outcome) engine::Time::SetTimeScale(1);
}

}  // namespace kolvex
