#include "app/game_scenes.h"

#include "engine/scene.h"
#include "race/race_scene.h"
#include "race/screens/duel_screens.h"
#include "race/track_scene.h"
#include "vehicle/presentation/car_presentation.h"

namespace kolvex::app {

void RegisterGameScenes() {
  RegisterTrackScenes();
  // Every track scene gets its race camera, skid-mark holders and camera switches.
  static const int presentation = RegisterTrackPresentation();
  // ... and then its race: the controller, the clock, the recorder, the HUD's driving controls.
  static const int race = RegisterRaceScene();
  // ... and the duel's screens: "Duel", "TrackLoading", the start banners' step and the result
  // overlay that reports the duel.
  RegisterDuelScreens();
  (void)presentation;
  (void)race;
}

std::string StartScene() { return engine::SceneRegistry::Resolve("Initial"); }

}  // namespace kolvex::app
