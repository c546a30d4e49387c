#pragma once
// The front end's scenes around the duels: "MainMenu", "Customize", "Tournaments" and
// "TrackPreview", "LeaderBoard", "Settings", "TrackSelect" and "ReplayHistory"
// (race/screens/replay_history.h). The start-up scene "Initial" is registered on its own
// (frontend/initial_scene.h).

namespace kolvex {

// Registers them (again, when called again).
void RegisterFrontEndScenes();

}  // namespace kolvex
