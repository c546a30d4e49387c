#pragma once
// The scenes of the game, registered with the engine at start-up (the build list).

#include <string>

namespace kolvex::app {

// Registers the game's scenes and the parts every track scene gets (the race camera and
// presentation, the race, the duel's screens). Once per process: a later call changes nothing,
// until UnregisterGameScenes.
void RegisterGameScenes();
// Takes back the parts every track scene got, so that track scenes built later are bare again
// (for a test that played the game before tests that build track scenes their own way).
void UnregisterGameScenes();
// The first scene of the game: "Initial" when registered.
std::string StartScene();

}  // namespace kolvex::app
