#pragma once
// The tutorial of the first duel (registered as TutorialController::Latest() while its scene
// lives). Other parts of the race ask it, through its static operations, whether the basic
// tutorial counts as seen and whether the opponent is to fade out now; the car asks how high
// above the ground a jump must be before releasing the throttle counts as the lesson's moment.

#include "core/component_singleton.h"

namespace kolvex {

class TutorialController : public LightComponentSingleton<TutorialController> {
 public:
  // World units: the throttle-release event fires only with no ground this far below the car.
  float jumpThrottleReleaseMinHeight = 0;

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
