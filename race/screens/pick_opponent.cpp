#include "race/screens/pick_opponent.h"

#include <vector>

#include "engine/game_object.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "frontend/screen_util.h"
#include "race/race.h"
#include "race/replay_recorder.h"
#include "race/track_loading.h"
#include "race/track_scene.h"

namespace kolvex {

void PickOpponent::Refresh() {
  engine::Transform* list = content.get();
  if (!list) return;
  std::vector<engine::GameObject*> old;
  for (int i = 0; i < list->childCount(); ++i) old.push_back(&list->GetChild(i).gameObject());
  for (engine::GameObject* child : old) {
    child->SetActive(false);
    engine::Destroy(*child);
  }
  if (!buttonPrefab) return;
  for (const std::string& fileName : ReplayRecorder::FindAllRuns(TrackLoading::ActiveTrackKey())) {
    engine::GameObject& made = buttonPrefab->Instantiate(list);
    made.SetName(fileName);
    if (engine::Text* label = made.GetComponentInChildren<engine::Text>(true)) {
      label->richText = false;  // a file name, shown as it is
      label->SetText(fileName);
    }
    if (engine::Button* button = made.GetComponent<engine::Button>()) {
      engine::Ref<PickOpponent> self(this);
      button->onClick.AddListener(*this, [self, fileName] {
        if (PickOpponent* picker = self.get()) picker->SelectRun(fileName);
      });
    }
  }
}

void PickOpponent::Show() {
  screen::SetActive(panel, true);
  Refresh();
}

void PickOpponent::Hide() { screen::SetActive(panel, false); }

bool PickOpponent::shown() const {
  const engine::GameObject* p = panel.get();
  return p && p->activeSelf();
}

void PickOpponent::SelectRun(const std::string& fileName) {
  if (Race* race = Race::Latest()) race->opponentReplayId = fileName;
  Hide();
}

void PickOpponent::OnPersonalBestClicked() {
  if (Race* race = Race::Latest()) race->opponentReplayId.clear();
  Hide();
}

void PickOpponent::OnBackgroundClicked() { Hide(); }

namespace {

void AddPicker(const TrackData&, const TrackSceneObjects&) {
  engine::UiLayoutObjects ui = screen::BuildCanvas("PickOpponent");
  engine::GameObject* root = ui.root();
  if (!root) return;
  PickOpponent& picker = root->AddComponent<PickOpponent>();
  picker.buttonPrefab = screen::LayoutPrefab("PickOpponentButton", "runButton", {});
  picker.panel = ui.GetObject("panel");
  if (engine::GameObject* list = ui.GetObject("panel/list/content")) {
    picker.content = &list->transform();
    engine::VerticalLayoutGroup& column = list->AddComponent<engine::VerticalLayoutGroup>();
    column.spacing = 12;
    column.childControlWidth = true;
  }
  screen::Bind(ui.Get<engine::Button>("panel"), picker, &PickOpponent::OnBackgroundClicked);
  screen::Bind(ui.Get<engine::Button>("panel/list/personalBestButton"), picker,
               &PickOpponent::OnPersonalBestClicked);
  picker.Hide();
}

}  // namespace

int AddPickOpponentToTracks() { return AddTrackSceneExtension(AddPicker); }

}  // namespace kolvex
