#include "race/screens/race_hud.h"

#include "engine/game_object.h"
#include "race/race_timer.h"

namespace kolvex {

void RaceUI::Start() {
  if (RaceTimer* timer = RaceTimer::Latest()) {
    engine::Ref<RaceUI> self(this);
    countdownSubscription_ = timer->OnCountdownStep.Subscribe([self](int step) {
      if (self) self->HandleCountdownStep(step);
    });
  }
}

void RaceUI::HandleCountdownStep(int step) {
  if (step > 3) return;
  if (step <= 0) Invoke("ShowReactionTime", 1 - countdownSwitchTime, [this] { ShowReactionTime(); });
}

void RaceUI::ShowReactionTime() {
  if (showGoodStart) showGoodStart();
  if (showReactionTime) showReactionTime();
}

}  // namespace kolvex
