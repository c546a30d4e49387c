/*
 * Lists the playable tracks as buttons and sends the chosen one to the loading screen. The
 * registered builder makes the canvas and hands the container, the button prefab and the lead
 * toggle to TrackSelect, whose Start fills the container. The choice travels through the static
 * TrackLoading::track, and the lead setting through StoredSettings.
 */
#include "frontend/track_select.h"

#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "frontend/screen_util.h"
#include "race/track_loading.h"

namespace kolvex {

void TrackSelect::Start() {
  if (engine::Toggle* lead = toggle.get()) {
    // Shows the stored value without raising the change event, so that opening the screen does not
    // write the setting back.
    lead->SetIsOnWithoutNotify(StoredSettings::GetLead());
    engine::Ref<TrackSelect> self(this);
    lead->onValueChanged.AddListener(*this, [self](bool on) {
      if (TrackSelect* picker = self.get()) picker->OnLeadToggle(on);
    });
  }
  engine::Transform* parent = buttonContainer.get();
  if (!parent || !sceneButtonPrefab) return;
  const Tracks& list = tracks ? *tracks : Tracks::Get();
  for (const Tracks::Track& track : list.tracks) {
    // Tracks without a scene are skipped, so there can be fewer buttons than tracks and a button's
    // position is not a track index.
    if (!track.hasScene()) continue;
    engine::GameObject& made = sceneButtonPrefab->Instantiate(parent);
    const std::string sceneName = Tracks::SceneNameFromPath(track.scene.scenePath);
    made.SetName(sceneName);
    if (engine::Text* label = made.GetComponentInChildren<engine::Text>(true)) label->SetText(track.Name());
    if (engine::Button* button = made.GetComponent<engine::Button>()) {
      engine::Ref<TrackSelect> self(this);
      // The scene name is captured by value, as the local ends with each pass of the loop.
      button->onClick.AddListener(*this, [self, sceneName] {
        if (TrackSelect* picker = self.get()) picker->OnTrackClicked(sceneName);
      });
    }
  }
}

void TrackSelect::OnTrackClicked(const std::string& sceneName) {
  selectedTrack = sceneName;
  // Written before the load is asked for, so the name is in place however soon the loading screen
  // starts.
  TrackLoading::track = sceneName;
  engine::SceneManager::LoadScene("TrackLoading");
}

void TrackSelect::OnLeadToggle(bool lead) { StoredSettings::SetLead(lead); }

void TrackSelect::OnBackButtonClicked() { engine::SceneManager::UnloadSceneAsync("TrackSelect"); }

void TrackSelect::OnReplaysClicked() {
  // Additive, so the picker stays loaded underneath.
  engine::SceneManager::LoadScene("ReplayHistory", engine::LoadSceneMode::Additive);
}

void RegisterTrackSelectScene() {
  engine::SceneRegistry::Register("scenes/TrackSelect.scene", [](engine::Scene&) {
    engine::UiLayoutObjects ui = screen::BuildCanvas("TrackSelect");
    engine::GameObject& object = engine::GameObject::Create("TrackSelect");
    TrackSelect& picker = object.AddComponent<TrackSelect>();
    picker.tracks = std::make_shared<const Tracks>(Tracks::Get());
    // No set-up function is given, so the label and the Button that Start looks for have to come
    // from the layout itself.
    picker.sceneButtonPrefab = screen::LayoutPrefab("TrackSelectButton", "trackButton", {});
    // Without a layout there is no buttonContainer, and Start makes no buttons.
    if (!ui.root()) return;
    if (engine::GameObject* buttons = ui.GetObject("buttonContainer")) {
      picker.buttonContainer = &buttons->transform();
      engine::VerticalLayoutGroup& column = buttons->AddComponent<engine::VerticalLayoutGroup>();
      column.spacing = 24;
      column.childAlignment = engine::TextAnchor::UpperCenter;
    }
    if (engine::GameObject* lead = ui.GetObject("leadToggle")) {
      engine::Toggle& toggle = lead->AddComponent<engine::Toggle>();
      toggle.graphic = ui.Get<engine::Image>("leadToggle/checkmark");
      picker.toggle = &toggle;
    }
    screen::Bind(ui.Get<engine::Button>("backButton"), picker, &TrackSelect::OnBackButtonClicked);
    screen::Bind(ui.Get<engine::Button>("replaysButton"), picker, &TrackSelect::OnReplaysClicked);
  });
}

}  // namespace kolvex
