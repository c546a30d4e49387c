#pragma once
// The heads-up display of the track scene (`RaceUI`). Here: the start countdown's end, where it
// shows the two start banners: shortly after "GO" the start grade (which also stores the grade
// in the duel for the match report) and the reaction time; and the surrender event that the
// result overlay and the role banner listen to.

#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"

namespace kolvex {

class GoodStart;
namespace banner {
class ReactionTime;
}

class RaceUI : public engine::Component {
 public:
  // The countdown digit is hidden 1 - this many seconds after it is shown; the banners come then.
  float countdownSwitchTime = 0.2f;
  // The start-grade banner and the reaction-time banner (found in the scene when not set).
  engine::Ref<GoodStart> goodStart;
  engine::Ref<banner::ReactionTime> reactionTime;

  // Raised when the player leaves a server-mode race.
  engine::Event<> OnSurrender;

  // A step of the race timer's countdown: 3, 2, 1, then 0 at the start signal (larger ignored).
  void HandleCountdownStep(int step);
  // Shows the start-grade banner and the reaction-time banner.
  void ShowReactionTime();

  void Start() override;

 private:
  engine::Subscription countdownSubscription_;
};

}  // namespace kolvex
