#include "app/game_scenes.h"

#include "engine/scene.h"

namespace kolvex::app {

void RegisterGameScenes() {}

std::string StartScene() { return engine::SceneRegistry::Resolve("Initial"); }

}  // namespace kolvex::app
