#pragma once
// The scenes of the game, registered with the engine at start-up (the build list).

#include <string>

namespace kolvex::app {

void RegisterGameScenes();
// The first scene of the game: "Initial" when registered.
std::string StartScene();

}  // namespace kolvex::app
