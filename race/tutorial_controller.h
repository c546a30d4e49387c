#pragma once
// The tutorial of the first duel (registered as TutorialController::Latest() while its scene
// lives). Other parts of the race ask it, through its static operations, whether the basic
// tutorial counts as seen and whether the opponent is to fade out now; the car asks how high
// above the ground a jump must be before releasing the throttle counts as the lesson's moment.
//
// Of its lessons, the last one stands here: when the duel results screen shows its buttons in
// the tutorial duel, the balloon over the results explains how the duel is won
// (`ShowOutcomeInstruction`), and "got it" closes it. In any other duel its object switches
// itself off before its first frame.

#include <string>

#include "core/component_singleton.h"
#include "engine/object.h"

namespace engine {
class GameObject;
class RectTransform;
class Text;
}  // namespace engine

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

// "FirstInstruction" ... "Outcome".
const char* TutorialStepName(TutorialStep step);

class TutorialController : public LightComponentSingleton<TutorialController> {
 public:
  // World units: the throttle-release event fires only with no ground this far below the car.
  float jumpThrottleReleaseMinHeight = 0;
  // Inserted into the balloon texts' colour tags.
  std::string highlightColor = "#0048FF";

  // ----- The instruction layer (any may be absent).
  engine::Ref<engine::Text> text;
  engine::Ref<engine::GameObject> overlayPanel;
  engine::Ref<engine::GameObject> buttonNextContainer;
  engine::Ref<engine::GameObject> gradient;
  engine::Ref<engine::GameObject> skipButton;
  engine::Ref<engine::RectTransform> balloonTransform;

  // The lesson being taught.
  TutorialStep phase = TutorialStep::FirstInstruction;
  // The analytics step index of the outcome lesson (the lessons outside the phases count from
  // 100).
  static constexpr int kOutcomeStepIndex = 102;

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

  // The balloon over the duel results: "After both races, the driver with better total time
  // wins.", with its got-it button and without Skip; `phase` becomes Outcome (analytics step
  // 102, {"name": "Outcome"}).
  void ShowOutcomeInstruction();
  // The got-it button: closes the balloon; after the outcome lesson the game runs on.
  void OnGotItClicked();

  // Activation: the overlay starts hidden; when the tutorial counts as seen the object switches
  // itself off, otherwise this duel is the tutorial duel (analytics tutorial start).
  void Start() override;
};

}  // namespace kolvex
