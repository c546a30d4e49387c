#include "race/screens/duel_screens.h"

#include <filesystem>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/tuning.h"
#include "race/screens/duel_role.h"
#include "race/screens/duel_screen.h"
#include "race/screens/race_hud.h"
#include "race/screens/results_scene.h"
#include "race/screens/track_loading_screen.h"
#include "race/track_scene.h"

namespace kolvex {

namespace {

void AddDuelScreens(const TrackData&, const TrackSceneObjects&) {
  engine::GameObject& hud = engine::GameObject::Create("RaceUI");
  RaceUI& ui = hud.AddComponent<RaceUI>();
  // The role banner of each race (it stands down by itself in Local mode).
  CreateDuelRole(&ui);
  BuildResultsScreens();
  try {
    const std::filesystem::path file = engine::TuningFolder() / "RaceUI.json";
    if (std::filesystem::exists(file)) {
      const nlohmann::json json = engine::LoadTuningJson(file);
      engine::TuningReader(json, file.string()).Optional("countdownSwitchTime", ui.countdownSwitchTime);
    }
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
