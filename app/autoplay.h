#pragma once
// The developer's test driver: plays the game headless as a player does, pressing only what a
// player presses. In "Server" mode it starts at the start-up scene "Initial": on a fresh data
// folder it types the name "Autoplay" and presses Go; it presses Retry once on the start-up
// scene's error view; a new account's tutorial duel is played (see PassTutorial) and its rewards
// pages are paged through back to the hub; on the main menu it claims the daily reward when the
// panel offers it and presses Race; on the tours screen it picks a tour; it lets the duel screen
// fetch the opponent and the runs, and races both races of the duel by pressing the on-screen
// driving buttons through the UI event system (pointer down and up on "DrivingButtons/Throttle",
// "SteerLeft" and "SteerRight"): the throttle from the green light, left or right toward the next
// checkpoint and then the finish, and the reset button ("DrivingButtons/ResetButton") when the
// car is stuck. In "Local" mode it races one race against the best run stored in the data folder,
// straight through the track loading screen.
//
// In the tutorial duel it reads each balloon (printed as "Tutorial: ...") and presses its
// "GotIt" after half a second of real time, waits at the frozen GO until the balloon asks for
// the throttle, and with `tutorial` Skip presses "Skip" at the first balloon instead. A game
// frozen longer than `patienceSeconds` fails it: "the game stayed frozen".
//
//   engine::Application app(...);
//   kolvex::app::RegisterGameScenes();
//   kolvex::app::Autoplay autoplay(app, {.mode = "Server"}, std::cout);
//   return autoplay.Run();    // 0: the duel was played to its end
//
// It prints one line per race (the player's time, the opponent's name and time or that there
// was none, the start grade) and in "Server" mode what each race's result overlay showed, the
// duel's outcome and rewards, and what the duel results screen showed; then it presses Rewards
// there, as a player does, and ends once the rewards pages are open.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "backend/api_client.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "kolvex.pb.h"

namespace kolvex {
class CarMovement;
class DrivingButton;
class RaceResultsHud;
}

namespace kolvex::app {

// The player's hands on the driving buttons: one call per frame, before the frame is stepped.
class AutoplayPilot {
 public:
  explicit AutoplayPilot(engine::Application& app)
      : app_(app), trace_(std::getenv("KOLVEX_AUTOPLAY_TRACE") != nullptr) {}
  // Presses and releases the buttons for the coming frame, from the race clock and the car's
  // heading toward its next target.
  void Step();
  // Lifts every finger.
  void ReleaseAll();

  // Degrees off the target within which the car runs straight.
  float steeringDeadZone = 4.0f;
  // How far ahead (m, plus m per m/s of speed) the driver watches for walls on either side.
  float wallLookAhead = 6.0f;
  float wallLookAheadPerSpeed = 0.35f;
  // A car that has run slower than `stuckSpeed` (m/s) for `stuckSeconds` of game time while
  // racing is stuck (fallen short of a jump's landing, against its face): the driver
  // presses the reset button, as a player does, and drives on from the last checkpoint.
  float stuckSpeed = 1.0f;
  float stuckSeconds = 3.0f;

 private:
  enum class Steer { None, Left, Right };
  // Presses `widget` with `pointer` (down) or lifts the pointer (up; widget unused).
  void Hold(int pointer, engine::GameObject* widget, bool down, bool* held);
  // The throttle button, searched by path while none is kept.
  engine::GameObject* ThrottleButton();
  // The shown steering button of a side (left or right), or nullptr.
  engine::GameObject* SteeringButton(bool left);
  // Presses the reset button once the car is stuck; lifts the finger in the next frame.
  void ResetWhenStuck(const kolvex::CarMovement& car);

  engine::Application& app_;
  // KOLVEX_AUTOPLAY_TRACE set: the car's position and steering are logged every 50 frames.
  const bool trace_;
  // The throttle button as found last (weak: a new race scene has a new one).
  engine::Ref<engine::GameObject> throttleButton_;
  // Per pointer, the widget it pressed last and that widget's DrivingButton, so that a held
  // finger checks its button without a component search each frame. Weak; a widget that is not
  // the one kept, or a kept DrivingButton that is gone, is looked up again.
  struct PressedWidget {
    engine::Ref<engine::GameObject> widget;
    engine::Ref<DrivingButton> driving;
  };
  PressedWidget pressed_[2];
  // The steering button shown on each side (left, right), weak, as found last.
  engine::Ref<engine::GameObject> steeringButtons_[2];
  bool throttleHeld_ = false;
  Steer steer_ = Steer::None;
  bool steerHeld_ = false;
  // Game seconds the car has run slower than `stuckSpeed`.
  float slowSeconds_ = 0;
  bool resetHeld_ = false;
};

struct AutoplayOptions {
  // "Server" or "Local".
  std::string mode = "Local";
  // Local mode: the track key to race ("001"); empty: the first track of the list.
  std::string track;
  // Server mode: the tour to play.
  std::string tourId = "1";
  // Real seconds to wait for any one backend answer before giving up.
  double patienceSeconds = 60;
  // Game seconds one race may take before the autoplay gives up (the car is stuck).
  float maxRaceSeconds = 300;
  // Seconds of game time per frame; none: one frame of the frame rate the game asks for
  // (Application::targetFrameRate, 60 while none is set), as the headless main loop steps. The
  // physics keeps its fixed step either way: a frame runs as many steps as its time holds.
  std::optional<float> frameSeconds;
  // The pilot's steering dead zone (degrees off the target it lets the car run straight);
  // none: the pilot's own. A wider zone drives a lazier line (the seed drivers differ by it).
  std::optional<float> steeringDeadZone;
  // False: the pilot keeps its hands off and the player drives (the game in a window).
  bool pilot = true;
  // The tutorial duel: played through its lessons, or left with its Skip button.
  enum class Tutorial { Play, Skip };
  Tutorial tutorial = Tutorial::Play;
  // Real seconds a balloon is read before its "GotIt" is pressed.
  double balloonReadSeconds = 0.5;
  // The duel screen's error overlay: seconds of wall-clock time (headless too) its message is read
  // before Retry is pressed, and how many times Retry is pressed before the autoplay gives up.
  double errorReadSeconds = 1.0;
  int retries = 3;
};

// One race as the autoplay saw it end.
struct AutoplayRace {
  int number = 0;
  bool playerLeads = true;
  float playerTime = 0;
  bool playerFinished = false;
  std::string opponentName;
  // None: there was no opponent run.
  std::optional<float> opponentTime;
  bool opponentFinished = false;
  ReactionTime start = BAD;
};

class Autoplay {
 public:
  Autoplay(engine::Application& app, AutoplayOptions options, std::ostream& out);

  // Plays to the end: 0 when the duel (Local: the race) was played, 1 on a failure, whose
  // message is printed and kept in failure().
  int Run();
  // Races both races of a duel whose session is already prepared (opponent and runs), in the
  // track scene of the opponent's Head run; true when both races ended and the duel has its
  // result. For benchmarks and tools that skip the backend.
  bool PlayPreparedDuel();
  // The tutorial duel the game has started (its track scene loading or loaded): both races with
  // their lessons, the duel's result and rewards, the outcome balloon, then Rewards; with
  // `tutorial` Skip, Skip at the first balloon and the hub "Initial" that follows. 0 when done.
  int PlayTutorialDuel();

  // Steps one frame instead of the fixed-delta headless frame (a window steps its own, with
  // real time); false when no more frames come (the window was closed).
  void SetFrameStepper(std::function<bool()> stepper) { stepper_ = std::move(stepper); }

  // The game time the next headless frame steps (see AutoplayOptions::frameSeconds).
  float FrameSeconds() const;

  // Every race played, in order: a new account's tutorial duel first, then the tour's duel.
  const std::vector<AutoplayRace>& races() const { return races_; }
  const std::string& failure() const { return failure_; }
  int frames() const { return frames_; }

  // "Perfect start", "Great start", "Good start" or "Bad start".
  static std::string StartText(ReactionTime grade);

  // Forgets what was seen and pressed on the duel screen and the races counted, so that the
  // next duel (a rematch, another tour, a Local race) is played as the first was.
  void BeginDuel();

 private:
  // The scripted first session drives the same hands and waits.
  friend class FirstSession;

  // False (failure set) when the explicit frame length is not a positive number of seconds.
  bool ValidFrameLength();
  int RunServer();
  int RunLocal();
  // Sends one request that answers the player's record, stores the record, and waits for either
  // answer; false when waiting failed, `error` set when the backend refused.
  bool AwaitUser(const std::function<void(ApiClient::OnSuccess<UserDto>, ApiClient::OnError)>& send,
                 const std::string& what,
                 std::optional<std::string>* error);
  // From "Initial" to the main menu: the name entry on a fresh folder, the login ("Logged in as
  // <name>"), Retry once on the error view, the tutorial duel. False (failure set) when the
  // start-up scene stops.
  bool PassStartUp();
  // The start-up scene's step while it is up: false (failure set) when its error view came back
  // after the retry.
  bool StartUpStep();
  // The tutorial duel of a new player, once its track scene runs: played (or skipped) as
  // PlayTutorialDuel does, then the rewards pages are paged through with their Next button until
  // "Initial" opens again.
  bool PassTutorial();
  // PlayTutorialDuel's road; false (failure set) when it stopped.
  bool PlayTutorial();
  // The main menu: the daily reward claimed when the panel offers it, then Race until the tours
  // screen opens.
  bool LeaveMainMenu();
  // The tours screen: presses the entry button of the tour's card until the duel screen opens
  // (a first press may turn the list to the card or check that the tour's tracks are on the
  // device); false (failure set) when the card cannot start it.
  bool SelectTour();
  // Steps frames (driving when a race runs) until `done` holds; false on a failure (set) or when
  // the real-time patience or the game-time limit ran out (failure set to `what`).
  bool PumpUntil(const std::function<bool()>& done, const std::string& what, double gameLimit);
  bool WaitForTrackScene();
  // The duel screen as a player uses it, once a frame while it is up: prints the names and the
  // track it shows, presses Ready once the countdown runs, and Retry once on the error overlay;
  // false (failure set to the overlay's text) when the overlay comes back after the retry.
  bool DuelScreenStep();
  // A press of the widget at the path: the finger goes down now and comes up the next frame.
  void Tap(const std::string& path);
  bool PlayRaces(int count);
  // After race 2: the result, the rewards, what the screens show, and Rewards pressed; false
  // (failure set) when one of them did not come.
  bool FinishDuel();
  // After race 2: waits for the duel's result and the match report's rewards and prints both;
  // false (failure set) when either does not come.
  bool NoteDuelResult();
  // The tutorial's balloons, once a frame (a finger down last frame comes up first); false
  // (failure set) when a lesson keeps the game frozen past the patience.
  bool TutorialStep();
  // A tutorial balloon is open.
  static bool TutorialBalloonOpen();
  void NoteSavedRun();
  // Prints the race results overlay's texts once per race, when its race-finished line shows.
  void NoteRaceResults();
  // Waits for the duel results screen's buttons, prints what the screen shows and presses
  // Rewards; false (failure set) when the rewards pages do not open.
  bool PressRewards();
  // A click on the widget at `path` by a pointer of its own, over two frames.
  bool Click(const std::string& path);
  int Fail(std::string message);

  engine::Application& app_;
  AutoplayOptions options_;
  std::ostream& out_;
  AutoplayPilot pilot_;
  std::vector<AutoplayRace> races_;
  // Where the races of the duel being played start in races_ (a tutorial duel's come first).
  size_t duelStart_ = 0;
  const void* lastSavedRun_ = nullptr;
  // The race results overlay of the track scene it was looked up in.
  engine::Ref<RaceResultsHud> resultsHud_;
  const void* resultsSearchedFor_ = nullptr;
  bool raceResultsNoted_ = false;
  std::string failure_;
  int frames_ = 0;
  std::function<bool()> stepper_;
  bool closed_ = false;
  // The duel screen: what was printed and pressed there, and a finger that is down.
  bool namesPrinted_ = false;
  bool trackPrinted_ = false;
  bool readyPressed_ = false;
  // The error overlay: the Retry presses so far, and since when (real time) it has been shown.
  int retried_ = 0;
  std::optional<std::chrono::steady_clock::time_point> errorShownAt_;
  bool tapDown_ = false;
  // The start-up scene: the name typed, the login printed, its error view retried.
  bool nameEntered_ = false;
  bool loginPrinted_ = false;
  bool startUpRetried_ = false;
  // The tutorial: the balloon text printed last (cleared when it closes), when it opened (real
  // time), a finger down on one of its buttons, and since when the game has been frozen.
  std::string balloon_;
  double balloonOpenedAt_ = 0;
  bool tutorialTapDown_ = false;
  bool skipPressed_ = false;
  std::optional<double> frozenSince_;
};

}  // namespace kolvex::app
