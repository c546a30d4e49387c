#include "race/screens/race_hud.h"

#include "engine/game_object.h"
#include "race/good_start.h"
#include "race/race_timer.h"
#include "race/reaction_time.h"

namespace kolvex {

void RaceUI::Start() {
  if (!goodStart) goodStart = engine::FindObjectOfType<GoodStart>();
  if (!reactionTime) reactionTime = engine::FindObjectOfType<banner::ReactionTime>();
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
  if (GoodStart* grade = goodStart.get()) grade->ShowGoodStart();
  if (banner::ReactionTime* reaction = reactionTime.get()) reaction->ShowReactionTime();
}

}  // namespace kolvex
