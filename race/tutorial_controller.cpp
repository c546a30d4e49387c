#include "race/tutorial_controller.h"

#include "core/stored_settings.h"
#include "kolvex.pb.h"
#include "race/duel_session.h"
#include "race/race_timer.h"

namespace kolvex {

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

}  // namespace kolvex
