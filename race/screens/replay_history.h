#pragma once
// The replay history: the component `ReplayHistory` of the scene "ReplayHistory" (opened on top of
// the local track picker). It lists the player's runs stored on the backend, newest first (number,
// track, lap time, player, lead or chase), and a row's Watch downloads that run, puts it into the
// duel state as the player's own recording and loads its track scene to watch it. Only the first
// download that comes back loads a scene.
//
// A watch started here is over when the race HUD's "Done watching" calls EndWatching: the watch
// state is cleared and the hub ("Initial") loads, never the duel screen (the watched run is no
// duel, and the duel screen would take the session for a rematch and report a new match).

#include <memory>
#include <string>

#include "core/tracks.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/prefab.h"
#include "kolvex.pb.h"

namespace engine {
class Transform;
}

namespace kolvex {

class ReplayHistory : public engine::Component {
 public:
  // The list's container, and the row template (children "Number", "TrackName", "LapTime",
  // "Player", "Lead" (texts) and "Watch" (a button)).
  engine::Ref<engine::Transform> rootPanel;
  std::shared_ptr<engine::Prefab> rowPrefab;
  std::shared_ptr<const Tracks> tracks;
  // A Watch has loaded (is loading) a track scene: later downloads are ignored.
  bool sceneRequested = false;

  void OnReplaysFetched(const ReplayDtoList& list);
  void WatchReplay(const ReplayDto& dto);
  void OnReplayLoaded(const ReplayDto& dto);
  void OnBackClicked();

  // Whether the run being watched is one the history started.
  static bool WatchingFromHistory();
  // Ends that watch: the session's watch state (the watched run, the role, the flags) is cleared
  // and "Initial" loads.
  static void EndWatching();

  void Start() override;

 private:
  // The track of a backend key, or nullptr for a key of no track with a scene.
  const Tracks::Track* TrackOf(const std::string& key) const;

  static inline bool watchFromHistory_ = false;
};

// Registers "scenes/ReplayHistory.scene".
void RegisterReplayHistoryScene();

}  // namespace kolvex
