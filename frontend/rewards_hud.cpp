#include "frontend/rewards_hud.h"

#include <fmt/format.h>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui/text.h"

namespace kolvex {

void RewardsHud::Start() {
  if (textNext) textNext->SetText("NEXT");
}

void RewardsHud::OnLeaveClicked() {
  page += 1;
  ShowPage(page);
}

void RewardsHud::OnResultsClick() {
  if (page == 0) {
    gameObject().SetActive(false);
    if (resultsView) resultsView->SetActive(true);
    return;
  }
  page -= 1;
  ShowPage(page);
}

void RewardsHud::ShowPage(int shown) {
  engine::Log::Info(fmt::format("Current page {}", shown));
  // Pages without rewards on them lead back to the hub.
  if (!rewardsShown) engine::SceneManager::LoadScene("Initial");
}

}  // namespace kolvex
