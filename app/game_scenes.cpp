#include "app/game_scenes.h"

#include <vector>

#include "engine/scene.h"
#include "frontend/initial_scene.h"
#include "frontend/front_end_scenes.h"
#include "frontend/shop.h"
#include "frontend/upgrade_menu.h"
#include "race/race_scene.h"
#include "race/screens/duel_screens.h"
#include "race/screens/pick_opponent.h"
#include "race/screens/opponent_markers.h"
#include "race/track_scene.h"
#include "vehicle/presentation/car_presentation.h"

namespace kolvex::app {

namespace {
// The track-scene extensions of the game while registered, in the order they were added.
std::vector<int> g_extensions;
}  // namespace

void RegisterGameScenes() {
  RegisterTrackScenes();
  // The hub "Initial", and the duel's scenes: "Duel" and "TrackLoading".
  RegisterInitialScene();
  // The shop and the upgrade screen, which the main menu opens.
  RegisterShopScene();
  RegisterUpgradeScene();
  RegisterDuelScenes();
  // The front end's: the tours and their track preview, the leaderboards, the settings, the local
  // track picker and the replay history.
  RegisterFrontEndScenes();
  if (!g_extensions.empty()) return;
  // Every track scene gets its race camera, skid-mark holders and camera switches ...
  g_extensions.push_back(RegisterTrackPresentation());
  // ... and then its race: the controller, the clock, the recorder, the HUD's driving controls ...
  g_extensions.push_back(RegisterRaceScene());
  // ... and the duel's screens: the start banners' step and the result overlay that reports the
  // duel.
  g_extensions.push_back(AddDuelScreensToTracks());
  // ... and the Local mode's opponent picker, which the HUD opens.
  g_extensions.push_back(AddPickOpponentToTracks());
  // ... and the markers that point to the opponent: the edge arrow, the name tags and the world
  // label at the opponent's start.
  g_extensions.push_back(AddOpponentMarkersToTracks());
}

void UnregisterGameScenes() {
  for (auto it = g_extensions.rbegin(); it != g_extensions.rend(); ++it) RemoveTrackSceneExtension(*it);
  g_extensions.clear();
}

std::string StartScene() { return engine::SceneRegistry::Resolve("Initial"); }

}  // namespace kolvex::app
