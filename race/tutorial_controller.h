#pragma once
// The tutorial of the first duel (registered as TutorialController::Latest() while its scene
// lives). It runs only in "Server" mode for a player whose record says the basic tutorial is not
// done; in any other duel its object switches itself off before its first frame.
//
// Race 1 of the tutorial duel has the player as Tail, race 2 as Head. Balloons over the frozen
// game (time scale 0) teach, in order: the welcome and the controls during the start countdown,
// the perfect start (an early press restarts the countdown at 4 s; the game freezes at GO until
// the throttle is pressed, the finger showing where 0.4 s of real time later), then in race 2
// the roles, before the opponent is faded out. Overlapping the ghost and releasing the throttle
// in the air are explained when they first happen, with a 3-2-1 resume. A lost race 1 brings an
// easier opponent run for race 2 (GET race/replay), handed to the parked opponent car at GO. The
// duel results screen asks for the last balloon (`ShowOutcomeInstruction`). Skip saves the flags
// and goes back to the hub "Initial".
//
// Other parts of the race ask it, through its static operations, whether the basic tutorial
// counts as seen and whether the opponent is to fade out now; the car asks how high above the
// ground a jump must be before releasing the throttle counts as the lesson's moment.
//
// The backend client and the race HUD stand above the race, so the track scene's builder
// (race/screens/results_scene.cpp) hands in the calls to them (`backend`,
// `hideRaceCountdownText`). Timings and colours: resources/tuning/Tutorial.json
// (LoadTutorialTuning).

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/component_singleton.h"
#include "core/gameplay_settings.h"
#include "engine/color.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "kolvex.pb.h"

namespace engine {
class GameObject;
class Image;
class RectTransform;
class Sprite;
class Text;
}  // namespace engine

namespace kolvex {

class DrivingButton;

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
  // ----- Editor values (resources/tuning/Tutorial.json).
  // Game seconds from the race-2 reset to its first balloon.
  float secondRaceDelay = 1.0f;
  // Extra width of each balloon side.
  float textPadding = 60;
  // Width of the balloon's middle piece.
  float midBackgroundWidth = 248;
  // Real seconds frozen at GO before the press-throttle balloon.
  float pressThrottleInstructionsDelay = 0.4f;
  // Inserted into the balloon texts' colour tags.
  std::string highlightColor = "#0048FF";
  // Real seconds of one number of the resume countdown.
  float countdownStepDuration = 1.0f;
  // Start-countdown values at which the first balloon and the controls balloon open.
  float tutorialCountDownStartTime = 5.0f;
  float tutorialCountdownControlsTime = 4.0f;
  std::string headColor = "#FD5126";
  std::string tailColor = "#1B9BFC";
  // Real-time delays around the opponent's fade before race 2.
  float fadeOutDelay = 0.3f;
  // World units: the throttle-release event fires only with no ground this far below the car.
  float jumpThrottleReleaseMinHeight = 0;
  // The throttle button's flash in the early-press lesson: from this colour back to its own.
  engine::Color redForwardButtonColor{1.0f, 0.23f, 0.19f, 1.0f};
  float redButtonAnimationDuration = 1.0f;
  // The resume number's pulse (TextPulse::PulseText) and its hide time.
  float scaleSpeed = 0.01f;
  float maxScaleText = 1.6f;
  float countdownSwitchTime = 0.2f;
  // Perfect-start tuning; null: GameplaySettings::Get().
  std::shared_ptr<const GameplaySettings> settings;

  // ----- The instruction layer (resources/ui/Tutorial.json; any may be absent).
  engine::Ref<engine::Text> text;
  engine::Ref<engine::GameObject> overlayPanel;
  engine::Ref<engine::Image> imageFinger;
  engine::Ref<engine::GameObject> buttonNextContainer;
  engine::Ref<engine::Image> darkOverlayImage;
  engine::Ref<engine::GameObject> gradient;
  engine::Ref<engine::GameObject> skipButton;
  engine::Ref<engine::Text> countdownText;
  engine::Ref<engine::GameObject> resumingInText;
  engine::Ref<engine::GameObject> tailImage, headImage;
  std::vector<engine::Ref<engine::GameObject>> controlInstructions;
  // The balloon: three pieces and the containers its size is worked out into.
  engine::Ref<engine::Image> imageLeftBackground, imageMidBackground, imageRightBackground;
  engine::Ref<engine::RectTransform> leftBackgroundRect, midBackgroundRect, rightBackgroundRect;
  engine::Ref<engine::RectTransform> imageContainer, tutorialContainer, buttonContainer, balloonTransform;
  // The pieces for one, two and three or more text lines.
  std::array<std::shared_ptr<engine::Sprite>, 3> leftBackgroundSprite, midBackgroundSprite, rightBackgroundSprite;
  // The role banner (switched off while the controls are shown).
  engine::Ref<engine::GameObject> duelRole;
  // The on-screen throttle pedal and its button (found in the scene when not set).
  engine::Ref<engine::RectTransform> gasPedalTransform;
  engine::Ref<DrivingButton> throttleButton;

  // ----- Calls to the layers above the race, set by the scene's builder (none: not made).
  struct Backend {
    using OnUser = std::function<void(const UserDto&)>;
    using OnReplay = std::function<void(std::shared_ptr<const ReplayDto>)>;
    using OnError = std::function<void(const std::string&)>;
    // PUT auth with a record holding only the flags to set.
    std::function<void(const UserDto&, OnUser, OnError)> UpdateUser;
    // GET race/replay for a run near `raceTime` on the track (null: the backend has none).
    std::function<void(float raceTime, const std::string& trackName, OnReplay, OnError)> GetTrackReplay;
  };
  Backend backend;
  // The race HUD's HideCountdownText.
  std::function<void()> hideRaceCountdownText;

  // ----- Run-time state.
  // The lesson being taught.
  TutorialStep phase = TutorialStep::FirstInstruction;
  bool leaveAfterSave = false;
  // The throttle was pressed at least once.
  bool throttleEverPressed = false;
  bool throttleButtonFlashing = false;
  float throttleButtonFlashTime = 0;
  engine::Color savedThrottleButtonColor = engine::Color::white;
  // Real seconds frozen at GO.
  float frozenStartTime = 0;
  bool overlapInstructionShown = false;
  bool jumpInstructionShown = false;
  int resumeCount = 0;
  float resumeStepTimer = 0;
  bool headIntroShown = false;

  // The analytics step indices of the lessons outside the phases.
  static constexpr int kOverlapStepIndex = 100;
  static constexpr int kJumpStepIndex = 101;
  static constexpr int kOutcomeStepIndex = 102;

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
  // At GO (step 0) the opponent car gets the run of its role from the duel session (it was
  // parked until then), so a run replaced meanwhile is the one raced and scored.
  static void HandleCountdownStep(int step);

  // Asked by the name tags: the player's own tag is shown during the first lesson of a tutorial
  // duel ("Server" mode, not seen), and no tag while the controls are being shown.
  bool ShowPlayerName() const;
  bool ControlsShown() const { return phase == TutorialStep::Controls; }

  // ----- Operations.
  // Opens the balloon of the current phase over the frozen game (nothing when one is open).
  void Show();
  // The balloon over the duel results: "After both races, the driver with better total time
  // wins.", with its got-it button and without Skip; `phase` becomes Outcome.
  void ShowOutcomeInstruction();
  // Buttons.
  void OnGotItClicked();
  void OnSkipClicked();
  // Hides the resume number.
  void HideCountdownText();

  // ----- Event handlers (public for tests).
  void HandleRaceReset();
  void HandleReplaySaved();
  void HandleOpponentOverlap();
  void HandleJumpThrottleRelease();
  void HandleUserSaved(const UserDto& user);
  void HandleUserSaveError(const std::string& message);

  // Activation: the overlay starts hidden; when the tutorial counts as seen the object switches
  // itself off, otherwise the tutorial's subscriptions are made and this duel is the tutorial
  // duel (analytics tutorial start).
  void Start() override;
  void Update() override;
  // A scene left while a lesson holds the game frozen lets time run again.
  void OnSingletonDestroy() override;

 private:
  void SetPhaseText();
  void FitBalloon();
  void FitBalloonImage(engine::Image* image, const std::shared_ptr<engine::Sprite>& sprite);
  void AdvancePhase();
  void ShowNextStep();
  void ResumeAfterInstruction();
  void TickResumeCountdown();
  void ShowCountdownNumber(int n);
  void ShowJumpInstruction();
  bool ShouldFreezeAtStart(bool throttle) const;
  void StartOpponentFade();
  void HandleOpponentFadeFinished();
  void PlaceFinger();
  void StopThrottleFlash();
  void SetThrottleColor(const engine::Color& color);
  void SetOverlay(bool open);
  bool GotItShown() const;
  // The record holding only the flags given, sent with `backend.UpdateUser`.
  void SaveFlags(const UserDto& flags);
  void Freeze();
  void Unfreeze();
  float PerfectStartTime() const;
  std::string Highlight(const std::string& word) const;

  engine::Subscription resetSubscription_, countdownSubscription_, savedSubscription_;
  engine::Subscription overlapSubscription_, jumpSubscription_;
  engine::Subscription fadeStartedSubscription_, fadeFinishedSubscription_;
  engine::RoutineId pulse_ = 0;
  bool overlayOpen_ = false;
  // Time was frozen by a lesson and not let go since.
  bool froze_ = false;
};

// Loads the tutorial's editor values from resources/tuning/Tutorial.json (the defaults above
// for a missing field). Throws engine::TuningError naming a bad field.
void LoadTutorialTuning(TutorialController& tutorial);

}  // namespace kolvex
