#include "race/screens/duel_screens.h"

#include <filesystem>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/tuning.h"
#include "race/screens/duel_screen.h"
#include "race/screens/race_hud.h"
#include "race/screens/race_results.h"
#include "race/screens/track_loading_screen.h"
#include "race/track_scene.h"

namespace kolvex {

namespace {

void AddDuelScreens(const TrackData&, const TrackSceneObjects&) {
  CreateRaceUI();
  engine::GameObject& results = engine::GameObject::Create("RaceResults");
  RaceResultsHud& overlay = results.AddComponent<RaceResultsHud>();
  try {
    LoadRaceResultsTuning(overlay);
  } catch (const std::exception& e) {
    // The defaults stand in for a bad record; the race goes on.
    engine::Log::Error("Race screens: {}", e.what());
  }
}

}  // namespace

void RegisterDuelScenes() {
  RegisterDuelScene();
  RegisterTrackLoadingScene();
}

int AddDuelScreensToTracks() { return AddTrackSceneExtension(AddDuelScreens); }

}  // namespace kolvex
