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
  RaceUI& ui = CreateRaceUI();
  // The role banner of each race (it stands down by itself in Local mode).
  DuelRole& role = CreateDuelRole(&ui);
  BuildResultsScreens(&ui, &role);
}

}  // namespace

void RegisterDuelScenes() {
  RegisterDuelScene();
  RegisterTrackLoadingScene();
}

int AddDuelScreensToTracks() { return AddTrackSceneExtension(AddDuelScreens); }

}  // namespace kolvex
