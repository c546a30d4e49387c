#pragma once
// The front end's scenes around the duels: "Tournaments" and "TrackPreview", "LeaderBoard",
// "Settings", "TrackSelect" and "ReplayHistory" (race/screens/replay_history.h).

namespace kolvex {

// Registers them (again, when called again).
void RegisterFrontEndScenes();

}  // namespace kolvex
