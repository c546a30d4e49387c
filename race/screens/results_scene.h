#pragma once
// The screens of a track scene after its races, built by the duel's track-scene extension
// (race/screens/duel_screens.h): the race results overlay (resources/ui/RaceResults.json,
// `RaceResultsHud`), the duel results screen it leads to (DuelResults.json, `DuelResultsHud`,
// with the confetti and the rematch offer), the rewards pages behind Rewards (Rewards.json,
// `RewardsHud`), and the tutorial's instruction layer (Tutorial.json, `TutorialController`).
// Each is a root canvas of its own, drawn in that order over the race HUD.

namespace kolvex {

class DuelRole;
class RaceResultsHud;
class RaceUI;

// Builds the four inside the track scene's construction; returns the race results overlay.
// A layout that can't be read is logged and leaves its screen without widgets: the results
// still conclude and report the duel. The tutorial hides the HUD's countdown (`raceUI`; none:
// the scene's, found when first needed) and the role banner (`duelRole`) during its lessons.
RaceResultsHud& BuildResultsScreens(RaceUI* raceUI = nullptr, DuelRole* duelRole = nullptr);

}  // namespace kolvex
