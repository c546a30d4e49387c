#include "app/game_scenes.h"

#include "engine/scene.h"
#include "race/track_scene.h"

namespace kolvex::app {

void RegisterGameScenes() { RegisterTrackScenes(); }

std::string StartScene() { return engine::SceneRegistry::Resolve("Initial"); }

}  // namespace kolvex::app
