#pragma once
// The duel's screens: the scenes "Duel" and "TrackLoading", and what the duel adds to every track
// scene besides the race itself: the race HUD (`RaceUI`, CreateRaceUI), the role banner of each
// race (`DuelRole`) and the screens after the races (`BuildResultsScreens`: the result overlay
// that concludes the duel and reports it, the duel results). Add after the race scene's extension
// (RegisterRaceScene), so the race's objects exist when the screens attach.

namespace kolvex {

// Registers the two scenes (again, when called again).
void RegisterDuelScenes();
// Adds the track-scene extension; returns its id for RemoveTrackSceneExtension. Each call adds
// one: the caller adds it once.
int AddDuelScreensToTracks();

}  // namespace kolvex
