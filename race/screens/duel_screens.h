#pragma once
// The duel's screens: the scenes "Duel" and "TrackLoading", and what the duel adds to every track
// scene besides the race itself: the HUD's start-banner step (`RaceUI`) and the result overlay
// that concludes the duel and reports it (`RaceResultsHud`). Register after the race scene's
// extension (RegisterRaceScene), so the race's objects exist when the screens attach.

namespace kolvex {

// Registers the two scenes and the track-scene extension; returns the extension's id. Calling it
// again registers the scenes again and adds no second extension.
int RegisterDuelScreens();

}  // namespace kolvex
