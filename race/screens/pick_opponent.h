#pragma once
// The "Local" mode's opponent picker, opened from the race HUD: the runs stored on the device for
// the current track, one button each; choosing one makes it the opponent of the next race, the
// personal-best button clears the choice (the track's best stored run races then).

#include <memory>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class Prefab;
class Transform;
}  // namespace engine

namespace kolvex {

class PickOpponent : public engine::Component {
 public:
  // The list's container, and the template of one row: a button with a text inside.
  engine::Ref<engine::Transform> content;
  std::shared_ptr<const engine::Prefab> buttonPrefab;

  // Rebuilds the list from the stored runs of the active track.
  void Refresh();
  // Races the run stored under that file name next, and hides the picker.
  void SelectRun(const std::string& fileName);
  void OnPersonalBestClicked();
  void OnBackgroundClicked();
};

}  // namespace kolvex
