#pragma once
// The post-duel rewards pages (`RewardsHud`), opened by the duel results screen's Rewards
// button. What stands here is the pages' frame: the Next/Leave button and the way back to the
// results. Until the pages show the rewards, Next leaves for the hub scene "Initial", and Back
// on the first page returns to the results screen.

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace kolvex {

class RewardsHud : public engine::Component {
 public:
  // The duel results screen, shown again by Back on the first page.
  engine::Ref<engine::GameObject> resultsView;
  // Caption of the next (or leave) button.
  engine::Ref<engine::Text> textNext;

  // ----- Run-time state.
  // The rewards are on the pages.
  bool rewardsShown = false;
  // 0 money, 1 trophies, 2 blueprints.
  int page = 0;

  // The next (or leave) button.
  void OnLeaveClicked();
  // The back button.
  void OnResultsClick();

  void Start() override;

 private:
  void ShowPage(int shown);
};

}  // namespace kolvex
