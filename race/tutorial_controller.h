#pragma once
// The tutorial of the first duel (registered as TutorialController::Latest() while its scene
// lives). Other parts of the race ask it, through its static operations, whether the basic
// tutorial counts as seen and whether the opponent is to fade out now; the car asks how high
// above the ground a jump must be before releasing the throttle counts as the lesson's moment.

#include "core/component_singleton.h"

namespace kolvex {

// The lessons of the tutorial duel, in the order they come.
enum class TutorialStep {
  FirstInstruction = 0,
  Controls = 1,
  PerfectStart = 2,
  PerfectStartSecond = 3,
  PressThrottleNow = 4,
  SecondRace = 5,
  SecondRaceSecondInstruction = 6,
  SecondRaceThirdInstruction = 7,
  Outcome = 8,
};

class TutorialController : public LightComponentSingleton<TutorialController> {
 public:
  // World units: the throttle-release event fires only with no ground this far below the car.
  float jumpThrottleReleaseMinHeight = 0;
  // The lesson being taught.
  TutorialStep phase = TutorialStep::FirstInstruction;

  // Asked by the name tags: the player's own tag is shown during the first lesson of a tutorial
  // duel ("Server" mode, not seen), and no tag while the controls are being shown.
  bool ShowPlayerName() const;
  bool ControlsShown() const { return phase == TutorialStep::Controls; }

  // ----- Class-wide flags.
  // The running duel is the tutorial duel (the rematch offer is disabled while it is set).
  static inline bool isTutorialDuel = false;
  // Read by the car audio: a lesson that freezes the game keeps the cars audible.
  static inline bool keepSoundOnTimeStop = false;
  // A lesson asks the race to fade the opponent out whatever the race's state.
  static inline bool forceOpponentFade = false;

  // True when the game mode is not "Server", or no player record is held, or the player has
  // done the basic tutorial.
  static bool TutorialSeen();
  // The race fades the opponent out while this holds: forced by a lesson, or while the player
  // leads a race that has started and is still running.
  static bool FadeOutOpponent();
};

}  // namespace kolvex
