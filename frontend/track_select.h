#pragma once
// The local track picker: the component `TrackSelect` of the scene "TrackSelect", loaded on top
// of the main menu in "Local" mode. A button per track that has a scene, in the list's order, and
// the lead toggle (the stored "lead"); a track's button opens the loading screen of that track.
// Its REPLAYS button opens the replay history on top (race/screens/replay_history.h).

#include <memory>
#include <string>

#include "core/tracks.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/prefab.h"

namespace engine {
class Toggle;
class Transform;
}  // namespace engine

namespace kolvex {

class TrackSelect : public engine::Component {
 public:
  // The scene name chosen ("001_Canyon").
  std::string selectedTrack;
  // A button with a text label inside, made under `buttonContainer` for each track.
  std::shared_ptr<engine::Prefab> sceneButtonPrefab;
  engine::Ref<engine::Transform> buttonContainer;
  std::shared_ptr<const Tracks> tracks;
  engine::Ref<engine::Toggle> toggle;

  void OnBackButtonClicked();
  void OnLeadToggle(bool lead);
  void OnReplaysClicked();
  // A track's button: the loading screen of that scene replaces every scene.
  void OnTrackClicked(const std::string& sceneName);

  void Start() override;
};

// Registers "scenes/TrackSelect.scene".
void RegisterTrackSelectScene();

}  // namespace kolvex
