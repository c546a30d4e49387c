#pragma once
// The heads-up display of the track scene (`RaceUI`). Here: the start countdown's end, where it
// shows the two start banners: shortly after "GO" the start grade (which also stores the grade
// in the duel for the match report) and the reaction time; and the surrender event that the
// result overlay and the role banner listen to.

#include <functional>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"

namespace kolvex {

class RaceUI : public engine::Component {
 public:
  // The countdown digit is hidden 1 - this many seconds after it is shown; the banners come then.
  float countdownSwitchTime = 0.2f;
  // The start-grade banner's ShowGoodStart and the reaction-time banner's ShowReactionTime, bound
  // by the scene builder.
  std::function<void()> showGoodStart;
  std::function<void()> showReactionTime;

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
