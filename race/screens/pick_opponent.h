#pragma once
// The Local-mode opponent picker of the track scene (`PickOpponent`, registered as
// PickOpponent::Latest() while its scene lives): a list of the runs stored on the device for the
// running track, by file name. Choosing one makes it the opponent of the next race
// (`Race.opponentReplayId`; the race reads it at its next reset); the personal-best button clears
// the choice (the best stored run races again); a tap beside the list closes it.
//
// The race HUD's pick-opponent button opens it: PickOpponent::Latest()->Show() (shown and
// refreshed). The picker is added to every track scene, hidden, by AddPickOpponentToTracks().

#include <memory>
#include <string>

#include "core/component_singleton.h"
#include "engine/object.h"
#include "engine/prefab.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace kolvex {

class PickOpponent : public LightComponentSingleton<PickOpponent> {
 public:
  // The list's container, and the button (with a text inside) made in it for each run.
  engine::Ref<engine::Transform> content;
  std::shared_ptr<engine::Prefab> buttonPrefab;
  // What Show and the choices show and hide.
  engine::Ref<engine::GameObject> panel;

  // Rebuilds the list from the stored runs of the running track (TrackLoading::ActiveTrackKey).
  void Refresh();
  // Shows the picker with a fresh list.
  void Show();
  void Hide();
  bool shown() const;
  // A run's button: that stored run races next.
  void SelectRun(const std::string& fileName);
  void OnPersonalBestClicked();
  void OnBackgroundClicked();
};

// Adds the picker (its canvas, hidden) to every track scene; returns the extension's id for
// RemoveTrackSceneExtension. Add after the race scene's extension.
int AddPickOpponentToTracks();

}  // namespace kolvex
