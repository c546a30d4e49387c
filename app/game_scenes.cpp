#include "app/game_scenes.h"

#include "engine/scene.h"
#include "race/track_scene.h"
#include "vehicle/presentation/car_presentation.h"

namespace kolvex::app {

void RegisterGameScenes() {
  RegisterTrackScenes();
  // Every track scene gets its race camera, skid-mark holders and camera switches.
  static const int presentation = RegisterTrackPresentation();
  (void)presentation;
}

std::string StartScene() { return engine::SceneRegistry::Resolve("Initial"); }

}  // namespace kolvex::app
