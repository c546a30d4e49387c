/*
 * Fills a list with one button per stored run of the active track and writes the choice into the
 * race as its opponent replay id. `Refresh` rebuilds the rows, and a click on one goes to
 * `SelectRun`. Choosing a run, taking the personal best or clicking the background hides the
 * picker.
 */
#include "race/screens/pick_opponent.h"

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/prefab.h"
#include "engine/transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "race/race.h"
#include "race/replay_recorder.h"

namespace kolvex {

void PickOpponent::Refresh() {
  engine::Transform* list = content.get();
  if (!list) return;
  // Old rows go before the race is checked, so without a race the list ends up empty, not stale.
  for (const auto& child : list->gameObject().children()) engine::Destroy(*child);
  const Race* race = Race::Latest();
  if (!race || !buttonPrefab) return;
  for (const std::string& name : ReplayRecorder::FindAllRuns(race->ActiveTrackKey())) {
    engine::GameObject& row = buttonPrefab->Instantiate(list);
    row.SetName(name);
    if (engine::Text* text = row.GetComponentInChildren<engine::Text>(true)) text->SetText(name);
    if (engine::Button* button = row.GetComponent<engine::Button>()) {
      engine::Ref<PickOpponent> self(this);
      button->onClick.AddListener(*this, [self, name] {
        if (self) self->SelectRun(name);
      });
    }
  }
}

void PickOpponent::SelectRun(const std::string& fileName) {
  if (Race* race = Race::Latest()) race->opponentReplayId = fileName;
  gameObject().SetActive(false);
}

void PickOpponent::OnPersonalBestClicked() {
  // An empty id stands for no chosen run.
  if (Race* race = Race::Latest()) race->opponentReplayId.clear();
  gameObject().SetActive(false);
}

void PickOpponent::OnBackgroundClicked() { gameObject().SetActive(false); }

}  // namespace kolvex
