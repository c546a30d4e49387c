#pragma once
// A track to drive on outside a duel, for the window (`kolvex --track KEY` without --autoplay):
// the track's scene with the player's car on the first start position, a second car beside it
// faded as an opponent is, the race camera, the HUD's driving controls (mouse, touch and keys)
// and a directional light, with the countdown started as a race starts.

#include <string>

namespace kolvex::app {

// The scene path the test drive registers under.
inline constexpr const char* kTestDriveScene = "desktop/TestDrive.scene";

// Registers the test drive of the track with that key (as resources/tracks/<key>_<name>.json is
// named); false (logged) when no such track file exists.
bool RegisterTestDrive(const std::string& trackKey);

}  // namespace kolvex::app
