/*
 * Plays the game through its own buttons: in Server mode from the start-up scene to the rewards
 * pages, in Local mode through a single race. The driver is a chain of waits on PumpUntil, whose
 * loop steps the tutorial, lets the pilot act, runs a frame and then collects saved runs and
 * results. The pilot turns the car's position and the walls ahead into held buttons. Steps report
 * trouble through the shared failure_ text, and their order matters, since a step expects the
 * scene that the one before it left open.
 */
#include "app/autoplay.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>
#include <thread>

#include "backend/api_client.h"
#include "core/stored_settings.h"
#include "core/tours.h"
#include "core/tracks.h"
#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_driver.h"
#include "core/gameplay_settings.h"
#include "frontend/initial_scene.h"
#include "frontend/main_menu.h"
#include "frontend/tour_card.h"
#include "frontend/tours_screen.h"
#include "race/checkpoint.h"
#include "race/duel_session.h"
#include "race/finish.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/replay_recorder.h"
#include "race/screens/duel_results.h"
#include "race/screens/duel_screen.h"
#include "race/screens/race_results.h"
#include "race/track_loading.h"
#include "race/tutorial_controller.h"
#include "vehicle/car_movement.h"
#include "vehicle/driving_buttons.h"
#include "vehicle/driving_controls_layout.h"

namespace kolvex::app {

namespace {

// Separate pointer numbers let throttle, steering, reset and tutorial taps be down at the same
// time. Number 0 also serves for taps on the tour cards and the duel screen, where the pilot holds
// nothing.
constexpr int kThrottlePointer = 0;
constexpr int kSteerPointer = 1;
// Clicks on the screens' buttons, and on the tutorial's.
constexpr int kClickPointer = 2;
constexpr int kResetPointer = 3;
constexpr int kTutorialPointer = 4;

std::string ButtonPath(std::string_view name) {
  return std::string(DrivingControlsLayout::kRoot) + "/" + std::string(name);
}

// Where the car heads now: the next checkpoint, then the finish.
const engine::Transform* Target(const RaceTimer& timer) {
  // With neither a checkpoint nor a finish the result is null, and Step steers by the walls alone.
  if (const Checkpoint* next = timer.firstUncompletedCheckpoint.get()) return &next->transform();
  if (const Finish* finish = timer.finish.get()) return &finish->transform();
  return nullptr;
}

std::string Seconds(float t) { return fmt::format("{:.2f} s", t); }

// The tutorial running in this track scene, or null.
const TutorialController* RunningTutorial() {
  const TutorialController* tutorial = TutorialController::Latest();
  return tutorial && tutorial->isActiveAndEnabled() ? tutorial : nullptr;
}

// Frozen at GO, the tutorial waits for its balloon before the throttle counts: a press before
// it would skip the lesson.
bool TutorialWaitsForThrottleBalloon() {
  // True needs three things at once: the PressThrottleNow phase, a time scale of 0, and a finger
  // image that is missing or hidden. Once the finger shows, Step may press the throttle although
  // the game is still frozen.
  const TutorialController* tutorial = RunningTutorial();
  if (!tutorial || tutorial->phase != TutorialStep::PressThrottleNow || engine::Time::timeScale() != 0) {
    return false;
  }
  const engine::Image* finger = tutorial->imageFinger.get();
  return !finger || !finger->gameObject().activeInHierarchy();
}

bool ShownWidget(const engine::Ref<engine::GameObject>& object) {
  return object && object->activeInHierarchy();
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// The hands

void AutoplayPilot::Hold(int pointer, engine::GameObject* widget, bool down, bool* held) {
  // Events are queued on changes, not per frame: *held remembers whether the pointer is down, so
  // repeating the same wish sends nothing more. A release ignores the widget, which is why callers
  // pass null there.
  engine::Input& input = app_.input();
  if (!down) {
    if (*held) input.QueuePointerUp(pointer);
    *held = false;
    return;
  }
  // With no button to press nothing changes: a finger already down stays down, and the next call
  // can try again.
  if (!widget) return;
  if (*held) {
    // A button that was hidden under the finger let it go (the layout changed, the controls
    // faded): lift and press again, as a player would.
    PressedWidget& pressed = pressed_[pointer == kThrottlePointer ? 0 : 1];
    // The DrivingButton is looked up when the widget changes or no component is kept, not on each
    // frame. Throttle and steering have a slot each; another pointer number would share the
    // steering slot.
    if (pressed.widget.get() != widget || !pressed.driving) {
      pressed.widget = widget;
      pressed.driving = widget->GetComponent<DrivingButton>();
    }
    const DrivingButton* driving = pressed.driving.get();
    // A widget without a DrivingButton cannot tell whether it is pressed, so the hold is taken as
    // good. If the button says it is up although the finger is down, an up and a new down are
    // queued in the same call.
    if (!driving || driving->isDown) return;
    input.QueuePointerUp(pointer);
  }
  input.QueuePointerDown(pointer, engine::UiDriver::CenterOf(*widget));
  *held = true;
}

engine::GameObject* AutoplayPilot::ThrottleButton() {
  // Kept while it lives: a search of every loaded object each frame cost more than the frame.
  if (!throttleButton_) throttleButton_ = engine::UiDriver::Find(ButtonPath(DrivingControlsLayout::kThrottle));
  return throttleButton_.get();
}

engine::GameObject* AutoplayPilot::SteeringButton(bool left) {
  // The shown button is kept while it lives and stays shown: the layout shows one pair at a
  // time, and searching every loaded object for it each frame cost more than the frame. A new
  // race scene (the old button destroyed) or another layout (the old one hidden) searches again.
  engine::Ref<engine::GameObject>& kept = steeringButtons_[left ? 0 : 1];
  if (engine::GameObject* o = kept.get(); o && o->activeInHierarchy()) return o;
  kept.reset();
  // The 16:9 button, or the pair laid out for this screen.
  const std::string_view names[3] = {
      left ? DrivingControlsLayout::kSteerLeft : DrivingControlsLayout::kSteerRight,
      left ? DrivingControlsLayout::kSteerLeft18x9 : DrivingControlsLayout::kSteerRight18x9,
      left ? DrivingControlsLayout::kSteerLeft21x9 : DrivingControlsLayout::kSteerRight21x9};
  // The first name found wins, in the order listed. With none found nothing is kept, and Step asks
  // again on the next frame.
  for (std::string_view name : names) {
    if (engine::GameObject* o = engine::UiDriver::Find(ButtonPath(name))) {
      kept = o;
      return o;
    }
  }
  return nullptr;
}

// Runs on each frame without a race as well as on failure, so it has to bear repeating: an up goes
// out for a finger marked as down and not otherwise. Clearing slowSeconds_ keeps standing time
// before the race or in a frozen lesson out of the stuck count.
void AutoplayPilot::ReleaseAll() {
  Hold(kThrottlePointer, nullptr, false, &throttleHeld_);
  Hold(kSteerPointer, nullptr, false, &steerHeld_);
  if (resetHeld_) app_.input().QueuePointerUp(kResetPointer);
  resetHeld_ = false;
  steer_ = Steer::None;
  slowSeconds_ = 0;
}

void AutoplayPilot::ResetWhenStuck(const CarMovement& car) {
  // The press went down last frame: lifting the finger clicks.
  if (resetHeld_) {
    app_.input().QueuePointerUp(kResetPointer);
    resetHeld_ = false;
    return;
  }
  // Game time below stuckSpeed adds up, and one frame at or above it starts the count again. With
  // stuckSeconds at 3, for example, frames of 0.02 s need about 150 slow ones in a row.
  slowSeconds_ = std::abs(car.speed) < stuckSpeed ? slowSeconds_ + engine::Time::deltaTime() : 0;
  if (slowSeconds_ < stuckSeconds) return;
  // Cleared before the button is looked up, so that after a press, or when the button is missing,
  // a full stuckSeconds has to pass before the next attempt.
  slowSeconds_ = 0;
  engine::GameObject* reset = engine::UiDriver::Find(ButtonPath(DrivingControlsLayout::kResetButton));
  if (!reset) return;
  engine::Log::Info("Autoplay: the car is stuck; reset");
  app_.input().QueuePointerDown(kResetPointer, engine::UiDriver::CenterOf(*reset));
  // The finger stays down for one frame: the next call lifts it at the top, or ReleaseAll does if
  // the race ends first.
  resetHeld_ = true;
}

// Decides afresh on each frame. The throttle is held throughout; the heading to the target
// proposes left, right or none, and the wall rays may overrule it. The steering finger moves at
// the end, when the choice is settled.
void AutoplayPilot::Step() {
  const RaceTimer* timer = RaceTimer::Latest();
  const Race* race = Race::Latest();
  const CarMovement* car = race ? race->car.get() : nullptr;
  // The race clock runs from the green light until the player's finish.
  const bool racing = timer && car && timer->raceStarted && timer->inProgress && !car->replay;
  if (!racing || TutorialWaitsForThrottleBalloon()) {
    ReleaseAll();
    return;
  }
  Hold(kThrottlePointer, ThrottleButton(), true, &throttleHeld_);
  ResetWhenStuck(*car);

  Steer wanted = Steer::None;
  const glm::vec3 forward = car->transform().forward();
  // Steering is worked out on the ground plane, so height differences do not bend the angle. A car
  // pointing almost straight up or down has next to no flat heading, and both blocks below then
  // leave the steering at None.
  const glm::vec3 flat(forward.x, 0, forward.z);
  if (const engine::Transform* target = Target(*timer)) {
    glm::vec3 to = target->position() - car->transform().position();
    to.y = 0;
    // normalize divides by the length, so a target right at the car or a vanished heading has to
    // be kept out.
    if (glm::length(to) > 0.01f && glm::length(flat) > 0.01f) {
      const glm::vec3 a = glm::normalize(flat), b = glm::normalize(to);
      // Left-handed, +y up: a target to the right has a positive y in forward x target.
      const float cross = a.z * b.x - a.x * b.z;
      // For a car facing +z, a is (0, 0, 1). A target straight to its right gives b = (1, 0, 0),
      // cross 1 and dot 0, so the angle is 90 degrees and the wish is Right; straight to the left
      // gives -90.
      const float angle = glm::degrees(std::atan2(cross, glm::dot(a, b)));
      // Between the two limits wanted stays None, so the wheel is let go once the car points
      // closely enough at the target.
      if (angle > steeringDeadZone) wanted = Steer::Right;
      if (angle < -steeringDeadZone) wanted = Steer::Left;
    }
  }
  // Eyes on the road: a wall ahead on one side turns the car away from it, whatever the target.
  if (glm::length(flat) > 0.01f) {
    static const int walls = engine::LayerMask::GetMask("Obstacle");
    const glm::vec3 eye = car->transform().position() + glm::vec3(0, 0.6f, 0);
    const glm::vec3 ahead = glm::normalize(flat);
    const glm::vec3 right(ahead.z, 0, -ahead.x);
    // The rays grow with speed, so a faster car reacts further from a wall. A ray that hits
    // nothing counts as exactly reach, which is how a free side is told from a blocked one below.
    const float reach = wallLookAhead + std::abs(car->speed) * wallLookAheadPerSpeed;
    auto clearance = [&](float side) {
      // A side of 0.45 tilts the ray by about 24 degrees from straight ahead (the arctangent of
      // 0.45), to the left when negative.
      const glm::vec3 direction = glm::normalize(ahead + right * side);
      engine::RaycastHit hit;
      return engine::Physics::Raycast(eye, direction, hit, reach, walls) ? hit.distance : reach;
    };
    const float leftClear = clearance(-0.45f);
    const float rightClear = clearance(0.45f);
    if (rightClear < reach || leftClear < reach) {
      // The car turns toward the side with more room: with a reach of 20, left 20 and right 12
      // give Left. Equal distances, as before a wall met head-on, give Right, so the car does not
      // stay undecided.
      wanted = rightClear < leftClear ? Steer::Left : Steer::Right;
    }
  }
  if (trace_ && engine::Time::frameCount() % 50 == 0) {
    const glm::vec3 p = car->transform().position();
    engine::Log::Info("autoplay t={:.1f} at {:.1f} {:.1f} {:.1f} speed {:.1f} steer {}", timer->currentTime,
                      p.x, p.y, p.z, car->speed, static_cast<int>(wanted));
  }
  if (wanted != steer_) {
    // One pointer serves both steering buttons, so the old one must be let go before the new one
    // is pressed. For a wish of None this release is all that happens.
    Hold(kSteerPointer, nullptr, false, &steerHeld_);
    steer_ = wanted;
  }
  if (steer_ != Steer::None) {
    // Called on each frame while steering, not just on a change, so that Hold can press again when
    // the button is found late or has lost the finger.
    Hold(kSteerPointer, SteeringButton(steer_ == Steer::Left), true, &steerHeld_);
  }
}

// ----------------------------------------------------------------------------------------------
// The driver

Autoplay::Autoplay(engine::Application& app, AutoplayOptions options, std::ostream& out)
    : app_(app), options_(std::move(options)), out_(out), pilot_(app) {
  if (options_.steeringDeadZone) pilot_.steeringDeadZone = *options_.steeringDeadZone;
}

std::string Autoplay::StartText(ReactionTime grade) {
  switch (grade) {
    case PERFECT_START: return "Perfect start";
    case GREAT_START: return "Great start";
    case GOOD_START: return "Good start";
    default: return "Bad start";
  }
}

int Autoplay::Fail(std::string message) {
  // The message comes by value, so a caller can pass failure_ itself: the copy exists before
  // failure_ is overwritten.
  failure_ = std::move(message);
  pilot_.ReleaseAll();
  // A closed window is the player's choice, not a failure to report.
  if (!closed_) out_ << "Autoplay failed: " << failure_ << std::endl;
  return 1;
}

float Autoplay::FrameSeconds() const {
  return options_.frameSeconds ? *options_.frameSeconds : engine::Application::TargetFrameSeconds();
}

bool Autoplay::ValidFrameLength() {
  const std::optional<float>& seconds = options_.frameSeconds;
  // An unset length passes. NaN, infinity, zero and negative numbers do not, since the game-time
  // limits in PumpUntil depend on time moving on in finite steps.
  if (!seconds || (std::isfinite(*seconds) && *seconds > 0)) return true;
  failure_ = fmt::format("the frame length must be a positive number of seconds, not {}", *seconds);
  return false;
}

int Autoplay::Run() {
  if (!ValidFrameLength()) return Fail(failure_);
  if (options_.mode == "Server") return RunServer();
  if (options_.mode == "Local") return RunLocal();
  return Fail("unknown mode \"" + options_.mode + "\" (Server or Local)");
}

// Frames are run from here. done is asked before the first frame, so a condition that already
// holds costs none. A true result means that done returned true, not that things went well: a done
// that gives up sets failure_ and returns true, and its caller then checks failure_. False leaves
// the reason in failure_.
bool Autoplay::PumpUntil(const std::function<bool()>& done, const std::string& what,
                         double gameLimit) {
  // Two clocks limit a wait: real time for answers from outside, game time for what plays out in
  // the game. Callers that pass 1e9 as the game limit leave the decision to patienceSeconds.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(options_.patienceSeconds);
  const double gameStart = engine::Time::time();
  while (!done()) {
    if (!failure_.empty()) return false;
    // Real time does not count against a wait while a RaceTimer exists, but the game limit still
    // does. Game time stands still in a frozen lesson; TutorialStep has a real-time limit for
    // that.
    const bool inRace = RaceTimer::Latest() != nullptr;
    if (!inRace && std::chrono::steady_clock::now() > deadline) {
      failure_ = what + " (no answer within " + fmt::format("{:g}", options_.patienceSeconds) + " s)";
      return false;
    }
    if (engine::Time::time() - gameStart > gameLimit) {
      failure_ = what + " (not within " + fmt::format("{:g}", gameLimit) + " s of game time)";
      return false;
    }
    // The tutorial and the pilot queue their input before the frame that is to see it, and the
    // notes at the end of the loop pick up what that frame produced.
    if (!TutorialStep()) return false;
    if (options_.pilot) pilot_.Step();
    if (stepper_) {
      // A stepper_ runs the frame itself and returns false when the game is closed; closed_ then
      // makes Fail keep quiet.
      if (!stepper_()) {
        failure_ = what + " (the game was closed)";
        closed_ = true;
        return false;
      }
    } else {
      app_.Frame(FrameSeconds());
      // Frames run far faster than real time here, a backend's answer does not: while one is
      // awaited the frames are paced (a frame of game time per half millisecond at the most),
      // so that a wait that is short for a player (an answer before race 2's start) stays
      // short in game time; with nothing awaited they run flat out.
      // The wait ends early once nothing is awaited any more.
      for (int i = 0; i < 10 && ApiClient::RequestsInFlight() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    }
    ++frames_;
    // PlayRaces waits for races_ to grow, and it is this call inside that very wait that adds to
    // it.
    NoteSavedRun();
    NoteRaceResults();
  }
  return true;
}

// ----- Server mode

bool Autoplay::AwaitUser(const std::function<void(ApiClient::OnSuccess<UserDto>, ApiClient::OnError)>& send,
                         const std::string& what, std::optional<std::string>* error) {
  // Both kinds of answer end the wait with true. On success the session gets the user before done
  // is set; on an error the text goes to *error, so the caller has to look there to tell the two
  // apart.
  bool done = false;
  send(
      [&](const UserDto& user) {
        DuelSession::Instance().SetUser(std::make_shared<UserDto>(user));
        done = true;
      },
      [&](const std::string& e) {
        *error = e;
        done = true;
      });
  return PumpUntil([&] { return done; }, what, 1e9);
}

// Asked before each frame of the start-up wait. True means carry on, also after a Retry has just
// been pressed; false means that failure_ is set. Click pumps frames of its own, so a Retry runs a
// short wait inside the outer one.
bool Autoplay::StartUpStep() {
  if (!loginPrinted_) {
    if (const std::shared_ptr<const UserDto> user = DuelSession::Instance().user()) {
      out_ << "Logged in as " << user->displayname() << std::endl;
      loginPrinted_ = true;
    }
  }
  const engine::GameObject* error = engine::UiDriver::Find("InitialCanvas/errorView");
  if (!error || !error->activeInHierarchy()) return true;
  const std::string message = engine::UiDriver::TextOf("InitialCanvas/errorView/Message");
  // The flag stays set after the first Retry, so a second error ends the start-up. A user in the
  // session shows that the login went through, and the error is then put down to the tutorial
  // duel.
  if (startUpRetried_) {
    failure_ = DuelSession::Instance().user()
                   ? "the tutorial duel could not be prepared: " + message
                   : "the backend at " + ApiClient::settings().backendBaseUrl +
                         " refused or did not answer the login: " + message;
    return false;
  }
  out_ << "Start-up: " << message << " Retry" << std::endl;
  startUpRetried_ = true;
  return Click("InitialCanvas/errorView/Retry");
}

// Loops because the start-up can stop at several places in turn, for example the name entry, the
// tutorial, the hub again and at last the main menu. A pass waits for the next stop and deals with
// it; MainMenu is the way out.
bool Autoplay::PassStartUp() {
  const std::string& tutorialTrack = GameplaySettings::Get().tutorialTrackNumber;
  while (true) {
    bool inTutorial = false;
    if (!PumpUntil(
            [&] {
              // True ends the wait although no stop was reached; the failure_ test after PumpUntil
              // turns that into a failure.
              if (!StartUpStep()) return true;
              const std::string scene = engine::SceneManager::GetActiveScene().name();
              if (scene == "MainMenu" && engine::FindObjectOfType<MainMenu>()) return true;
              if (scene.starts_with(tutorialTrack) && Race::Latest()) {
                inTutorial = true;
                return true;
              }
              // A fresh folder: the name entry waits for a name (once the scene has started: the
              // layout shows it until then).
              const InitialScene* hub = engine::FindObjectOfType<InitialScene>();
              const engine::GameObject* go = engine::UiDriver::Find("InitialCanvas/buttonGo");
              return !nameEntered_ && hub && hub->hasStarted() && go && go->activeInHierarchy();
            },
            "the start-up scene", 1e9) ||
        !failure_.empty()) {
      return false;
    }
    if (inTutorial) {
      if (!PassTutorial()) return false;
      continue;
    }
    if (engine::SceneManager::GetActiveScene().name() == "MainMenu") return true;
    // The name entry: a tap on the field, the name typed, Go.
    if (!Click("InitialCanvas/inputFieldPlayerName")) return false;
    app_.input().QueueText("Autoplay");
    int frames = 0;
    // frames++ == 1 is false on the first check and true on the second, so exactly one frame runs
    // in between, the one that takes in the text. Other one-frame waits below work the same way.
    if (!PumpUntil([&] { return frames++ == 1; }, "typing the name", 10)) return false;
    out_ << "Name: " << engine::UiDriver::TextOf("InitialCanvas/inputFieldPlayerName/Text") << std::endl;
    // Set before Go is pressed, so that a name entry still on view in the next pass is not filled
    // in twice.
    nameEntered_ = true;
    if (!Click("InitialCanvas/buttonGo")) return false;
  }
}

bool Autoplay::PassTutorial() {
  out_ << "Tutorial duel on " << engine::SceneManager::GetActiveScene().name() << std::endl;
  if (!PlayTutorial()) return false;
  // A skipped tutorial has already waited for the hub; one played to the end still has the rewards
  // pages to go through.
  if (engine::SceneManager::GetActiveScene().name() == "Initial") return true;
  // The rewards pages: Next until the last one leads to the hub.
  const std::string next = "RewardsCanvas/buttonNext";
  // Press and release fall on separate frames, and the scene is checked before either.
  bool down = false;
  return PumpUntil(
      [&] {
        if (engine::SceneManager::GetActiveScene().name() == "Initial") return true;
        if (down) {
          app_.input().QueuePointerUp(kClickPointer);
          down = false;
          return false;
        }
        const engine::GameObject* button = engine::UiDriver::Find(next);
        if (button && button->activeInHierarchy()) {
          app_.input().QueuePointerDown(kClickPointer, engine::UiDriver::CenterOf(*button));
          down = true;
        }
        return false;
      },
      "the rewards pages' way back to the hub", 120);
}

// Goes from the menu to the tours screen, dealing on the way with the daily reward and then the
// track records, if they are shown.
bool Autoplay::LeaveMainMenu() {
  const std::string panel = "MainMenuCanvas/dailyRewards";
  auto shown = [](const std::string& path) {
    const engine::GameObject* o = engine::UiDriver::Find(path);
    return o && o->activeInHierarchy();
  };
  // The menu has started (its panel is shown or not) once its first frame ran.
  if (!PumpUntil(
          [] {
            const MainMenu* menu = engine::FindObjectOfType<MainMenu>();
            return menu && menu->hasStarted();
          },
          "the main menu", 10)) {
    return false;
  }
  if (shown(panel)) {
    // Compared below as a pointer, not by content: an answer is expected to bring a new user
    // object, so the same pointer means that the panel closed without one.
    const std::shared_ptr<const UserDto> before = DuelSession::Instance().user();
    if (!Click(panel + "/claimRewardButton")) return false;
    if (!PumpUntil([&] { return !shown(panel); }, "the daily reward's claim", 1e9)) return false;
    const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
    if (user == before) {
      out_ << "Daily reward not claimed: the panel closed without an answer" << std::endl;
    } else {
      out_ << "Daily reward claimed: money " << (before ? before->money() : 0) << " -> " << (user ? user->money() : 0)
           << std::endl;
    }
  }
  // The new track records the last duel set, read one by one and closed.
  const std::string records = "MainMenuCanvas/trackRecordOverlay/TrackRecordOverlay";
  // The bound keeps an overlay that does not go away from holding the loop for ever; the normal
  // way out is the break.
  for (int shownRecords = 0; shownRecords < 100; ++shownRecords) {
    // Counts just the checks that find no record, so two frames pass without one before the
    // records are taken as read.
    int frames = 0;
    // A next record opens a frame after the last one closed.
    if (!PumpUntil([&] { return shown(records) || frames++ == 2; }, "the track records", 10)) return false;
    if (!shown(records)) break;
    // Its texts are filled in its first frame.
    frames = 0;
    if (!PumpUntil([&] { return frames++ == 1; }, "the track record", 10)) return false;
    out_ << "Track record: " << engine::UiDriver::TextOf(records + "/Panel/trackNameText") << " "
         << engine::UiDriver::TextOf(records + "/Panel/timeText") << std::endl;
    if (!Click(records + "/Panel/closeButton")) return false;
  }
  if (!Click("MainMenuCanvas/RaceButton")) return false;
  return PumpUntil([] { return engine::FindObjectOfType<Tournaments>() != nullptr; }, "the tours screen", 10);
}

bool Autoplay::SelectTour() {
  int card = -1;
  const Tours& tours = Tours::Get();
  for (int i = 0; i < tours.Length(); ++i) {
    // The card is named by the tour's place in the list, counted from 0, so the third tour is
    // TournamentCard2. If two tours share a serverId, the later one is taken.
    if (tours.Item(i).serverId == options_.tourId) card = i;
  }
  if (card < 0) {
    failure_ = "no tour \"" + options_.tourId + "\" in the tour list";
    return false;
  }
  const std::string button = fmt::format("TournamentCard{}/unlockedButton/readyButton", card);
  bool fingerDown = false;
  // Takes one action per check, in order of priority, until the Duel scene opens or failure_ is
  // set. The failing branches also return true to end the wait, which is why failure_ is tested
  // afterwards.
  return PumpUntil(
             [&] {
               if (engine::SceneManager::GetActiveScene().name() == "Duel") return true;
               if (fingerDown) {
                 app_.input().QueuePointerUp(0);
                 fingerDown = false;
                 return false;
               }
               const Tournaments* screen = engine::FindObjectOfType<Tournaments>();
               const engine::ScrollSnap* list = screen ? screen->scrollSnap.get() : nullptr;
               // A moving list would shift the card away from the point being pressed, and a list
               // with too few cards does not hold this one yet.
               if (!list || list->moving() || static_cast<int>(screen->cards.size()) <= card) return false;
               if (engine::GameObject::Find("noMoneyPanel")) {
                 failure_ = "the player cannot pay the entry fee of tour " + options_.tourId;
                 return true;
               }
               // The network notice (off Wi-Fi, once) is read and closed, as a player would.
               if (engine::GameObject* notice = engine::UiDriver::Find("networkPanel/closeButton")) {
                 app_.input().QueuePointerDown(0, engine::UiDriver::CenterOf(*notice));
                 fingerDown = true;
                 return false;
               }
               const TournamentCard* tour = screen->cards[static_cast<size_t>(card)].get();
               if (tour && tour->Locked()) {
                 failure_ = "tour " + options_.tourId + " is locked";
                 return true;
               }
               engine::GameObject* ready = engine::UiDriver::Find(button);
               const engine::Button* press = ready ? ready->GetComponent<engine::Button>() : nullptr;
               // While the tour's tracks download, the button waits.
               if (!press || !press->interactable()) return false;
               app_.input().QueuePointerDown(0, engine::UiDriver::CenterOf(*ready));
               fingerDown = true;
               return false;
             },
             "the tour card", 120) &&
         failure_.empty();
}

// Follows the game's own path, and the first step to return false ends the run. The races are
// driven from within the waits, and success leaves the rewards pages open.
int Autoplay::RunServer() {
  StoredSettings::SetGameMode(kServerMode);
  engine::SceneManager::LoadScene("Initial");
  if (!PassStartUp()) return Fail(failure_);
  if (!LeaveMainMenu()) return Fail(failure_);
  if (!SelectTour()) return Fail(failure_);
  if (!WaitForTrackScene()) return Fail(failure_);
  if (!PlayRaces(2)) return Fail(failure_);
  return FinishDuel() ? 0 : Fail(failure_);
}

// Loads no scene: the tutorial's track scene must be open or on its way, because PlayTutorial
// begins by waiting for it.
int Autoplay::PlayTutorialDuel() {
  if (!ValidFrameLength()) return Fail(failure_);
  StoredSettings::SetGameMode(kServerMode);
  return PlayTutorial() ? 0 : Fail(failure_);
}

bool Autoplay::PlayTutorial() {
  if (!WaitForTrackScene()) return false;
  // TutorialStep presses Skip from inside the waits, so here there is just the hub to wait for; no
  // races or duel result are looked at on this path.
  if (options_.tutorial == AutoplayOptions::Tutorial::Skip) {
    if (!PumpUntil([] { return engine::SceneManager::GetActiveScene().name() == "Initial"; },
                   "the hub after Skip", 120)) {
      return false;
    }
    out_ << "Tutorial skipped: the hub \"Initial\" is open" << std::endl;
    return true;
  }
  if (!PlayRaces(2)) return false;
  if (!FinishDuel()) return false;
  // The results screen's report that the basic tutorial is done.
  if (!PumpUntil([] { return DuelSession::Instance().user()->basictutorialdone(); },
                 "the report that the tutorial is done", 1e9)) {
    return false;
  }
  out_ << "Tutorial done" << std::endl;
  return true;
}

// Clears what is noted or printed once per duel. lastSavedRun_ is left alone, which keeps the
// previous duel's last run from being counted again, and PlayRaces sets duelStart_ anew from the
// emptied list.
void Autoplay::BeginDuel() {
  races_.clear();
  namesPrinted_ = false;
  trackPrinted_ = false;
  readyPressed_ = false;
  // retried_ is a count, so false sets it to 0 and the new duel has its full number of retries.
  retried_ = false;
}

bool Autoplay::FinishDuel() { return NoteDuelResult() && PressRewards(); }

bool Autoplay::NoteDuelResult() {
  DuelSession& session = DuelSession::Instance();
  if (!PumpUntil([&] { return session.duelResult.has_value(); }, "the duel's result", 60)) {
    return false;
  }
  if (!PumpUntil([&] { return session.rewards() != nullptr; }, "the match report's rewards", 1e9)) {
    return false;
  }
  const DuelResult& result = *session.duelResult;
  const char* outcome = result.outcome == DuelOutcome::PlayerWon     ? "won"
                        : result.outcome == DuelOutcome::OpponentWon ? "lost"
                        : result.outcome == DuelOutcome::Draw        ? "drawn"
                                                                     : "surrendered";
  out_ << fmt::format("Duel {}: player {:.2f} + {:.2f} s, opponent {:.2f} + {:.2f} s, difference {:+.2f} s",
                      outcome, result.playerTime1, result.playerTime2, result.opponentTime1,
                      result.opponentTime2, result.TotalDiff())
       << std::endl;
  const std::shared_ptr<const MatchCompletedRewardsDto> rewards = session.rewards();
  out_ << fmt::format("Rewards: {} trophies, {} money ({} races, {} checkpoints, {} starts, {} time), "
                      "{} blueprints, leaderboard position {}",
                      rewards->trophies(), rewards->money(), rewards->raceswonmoney(),
                      rewards->checkpointswonmoney(), rewards->perfectstartmoney(),
                      rewards->timediffmoney(), rewards->blueprints(), rewards->leaderboardposition())
       << std::endl;
  return true;
}

// A whole click takes two frames: one with the finger down, one after it lifts, which is what
// clicks. On true that second frame has run, so callers can look at the effect at once. The widget
// has to exist before the call, or it fails without waiting.
bool Autoplay::Click(const std::string& path) {
  engine::GameObject* widget = engine::UiDriver::Find(path);
  if (!widget) {
    failure_ = "no widget " + path;
    return false;
  }
  app_.input().QueuePointerDown(kClickPointer, engine::UiDriver::CenterOf(*widget));
  int frames = 0;
  if (!PumpUntil([&] { return frames++ == 1; }, "pressing " + path, 10)) return false;
  app_.input().QueuePointerUp(kClickPointer);
  frames = 0;
  return PumpUntil([&] { return frames++ == 1; }, "releasing " + path, 10);
}

bool Autoplay::PressRewards() {
  // The buttons come last in the screen's opening and fade in; the Rewards button is pressed
  // once it is fully shown.
  const std::string button = "DuelResultsCanvas/buttonRewards";
  if (!PumpUntil(
          [&] {
            const DuelResultsHud* screen = engine::FindObjectOfType<DuelResultsHud>();
            if (!screen || !screen->hasStarted()) return false;
            // The tutorial's outcome balloon is read and closed first.
            if (TutorialBalloonOpen()) return false;
            const engine::GameObject* o = engine::UiDriver::Find(button);
            const engine::Image* image = o && o->activeInHierarchy() ? o->GetComponent<engine::Image>() : nullptr;
            return image && image->color().a >= 1;
          },
          "the duel results' Rewards button", 60)) {
    return false;
  }
  // A hidden or missing text comes back empty, which lets outcome fall back from youWinText to
  // outcomeText.
  auto shown = [](const std::string& path) {
    const engine::GameObject* o = engine::UiDriver::Find("DuelResultsCanvas/" + path);
    return o && o->activeInHierarchy() ? engine::UiDriver::TextOf(*o) : std::string();
  };
  const std::string outcome = !shown("youWinText").empty() ? shown("youWinText") : shown("outcomeText");
  out_ << fmt::format("Duel results: {}; totals: you {}, {} {}, difference {}; race 1: {} / {} ({}); "
                      "race 2: {} / {} ({})",
                      outcome, shown("playerTotalTimeText"), shown("opponentNameText"),
                      shown("opponentTotalTimeText"), shown("diffTotalText"), shown("playerRace1TimeText"),
                      shown("opponentRace1TimeText"), shown("diffRace1Text"), shown("playerRace2TimeText"),
                      shown("opponentRace2TimeText"), shown("diffRace2Text"))
       << std::endl;
  // Read before the press: for a button that is no longer active shown gives an empty string, and
  // the messages below would lose the label.
  const std::string label = shown("buttonRewards/Text");
  if (!Click(button)) return false;
  // Click has already run the frame after the release, so pages that are not open by now count as
  // a failure.
  const engine::GameObject* pages = engine::UiDriver::Find("RewardsCanvas");
  if (!pages || !pages->activeInHierarchy()) {
    failure_ = "pressing " + label + " did not open the rewards pages";
    return false;
  }
  out_ << "Pressed " << label << ": the rewards pages are open" << std::endl;
  return true;
}

bool Autoplay::TutorialBalloonOpen() {
  const TutorialController* tutorial = RunningTutorial();
  return tutorial && ShownWidget(tutorial->overlayPanel);
}

// Called from PumpUntil before each frame, in a race or not, and queues at most one pointer event.
// False is returned for a game frozen too long; having no tutorial is a plain true.
bool Autoplay::TutorialStep() {
  // A lesson that never lets time run again would hold the autoplay for ever.
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  // Measured in real time because game time does not move at a time scale of 0. frozenSince_ is
  // cleared as soon as time runs, so separate short freezes do not add up.
  if (engine::Time::timeScale() == 0) {
    if (!frozenSince_) frozenSince_ = now;
    if (now - *frozenSince_ > options_.patienceSeconds) {
      failure_ = fmt::format("the game stayed frozen ({:g} s of real time)", options_.patienceSeconds);
      return false;
    }
  } else {
    frozenSince_.reset();
  }
  // The second half of a tap: the finger put down on the previous call is lifted, and nothing else
  // is decided until another frame has run.
  if (tutorialTapDown_) {
    app_.input().QueuePointerUp(kTutorialPointer);
    tutorialTapDown_ = false;
    return true;
  }
  const TutorialController* tutorial = RunningTutorial();
  if (!tutorial || !ShownWidget(tutorial->overlayPanel) || !tutorial->text) {
    // Forgetting the text makes a balloon with the same words count as new the next time, so it is
    // printed and given its reading time again.
    balloon_.clear();
    return true;
  }
  std::string shown = tutorial->text->plainText();
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  // A change of text marks a new balloon, even if the panel did not close in between, and restarts
  // the reading time.
  if (shown != balloon_) {
    balloon_ = shown;
    balloonOpenedAt_ = now;
    out_ << "Tutorial: " << shown << std::endl;
  }
  auto tap = [this](const engine::GameObject& widget) {
    app_.input().QueuePointerDown(kTutorialPointer, engine::UiDriver::CenterOf(widget));
    tutorialTapDown_ = true;
  };
  if (options_.tutorial == AutoplayOptions::Tutorial::Skip) {
    // Without skipPressed_ the button would be tapped again on later frames while it is still on
    // view. In this mode the Next button is not used at all.
    if (!skipPressed_ && ShownWidget(tutorial->skipButton)) {
      out_ << "Tutorial: Skip" << std::endl;
      skipPressed_ = true;
      tap(*tutorial->skipButton);
    }
    return true;
  }
  // The reading time runs on the real clock, so it also passes while the lesson has frozen the
  // game.
  if (now - balloonOpenedAt_ < options_.balloonReadSeconds) return true;
  const engine::GameObject* container = tutorial->buttonNextContainer.get();
  if (!container || !container->activeInHierarchy()) return true;
  if (const engine::Button* gotIt = container->GetComponentInChildren<engine::Button>()) {
    tap(gotIt->gameObject());
  }
  return true;
}

void Autoplay::NoteRaceResults() {
  const Race* race = Race::Latest();
  if (!race) return;
  // Looked up once per track scene: a search of every object each frame would cost more than
  // the frame.
  if (race != resultsSearchedFor_) {
    // Stored even if the search finds no hud, so a scene without one is not searched again on each
    // frame.
    resultsSearchedFor_ = race;
    resultsHud_ = engine::FindObjectOfType<RaceResultsHud>(true);
    raceResultsNoted_ = false;
  }
  const RaceResultsHud* hud = resultsHud_.get();
  if (!hud) return;
  // Prints on the change from hidden to shown. Copying shown into raceResultsNoted_ at the end
  // arms it again once the results are hidden, so a second race in the same scene is reported too.
  const bool shown = hud->raceFinishedShown();
  if (shown && !raceResultsNoted_) {
    auto text = [](const engine::Ref<engine::Text>& t) { return t ? t->plainText() : std::string(); };
    out_ << fmt::format("{} results: {}, you {}, {} {}, difference {}", text(hud->raceNumberText),
                        text(hud->outcomeText), text(hud->playerTimeText), text(hud->opponentTimeLabel),
                        text(hud->opponentTimeText), text(hud->differenceText))
         << std::endl;
  }
  raceResultsNoted_ = shown;
}

bool Autoplay::WaitForTrackScene() {
  // The wait ends for an open track scene or for a duel screen that has given up; the failure_
  // test at the end separates the two.
  return PumpUntil(
      [this] {
        if (!DuelScreenStep()) return true;
        return Race::Latest() != nullptr && RaceTimer::Latest() != nullptr;
      },
      "the track scene", 120) &&
         failure_.empty();
}

// Queues just the press; tapDown_ makes the next DuelScreenStep lift it. Unlike Click it runs no
// frames and passes over a missing widget without a failure.
void Autoplay::Tap(const std::string& path) {
  engine::GameObject* widget = engine::UiDriver::Find(path);
  if (!widget) return;
  app_.input().QueuePointerDown(kThrottlePointer, engine::UiDriver::CenterOf(*widget));
  tapDown_ = true;
}

// Asked before each frame of WaitForTrackScene. False comes from one place, an error with no
// retries left; without a Duel in the scene the answer is true.
bool Autoplay::DuelScreenStep() {
  // A finger that went down last frame comes up: that is the click.
  if (tapDown_) {
    app_.input().QueuePointerUp(kThrottlePointer);
    tapDown_ = false;
    return true;
  }
  const Duel* duel = engine::FindObjectOfType<Duel>();
  if (!duel) return true;
  auto shown = [](const char* path) { return engine::UiDriver::Find(path) != nullptr; };
  auto text = [&shown](const char* path) { return shown(path) ? engine::UiDriver::TextOf(path) : std::string(); };
  if (shown("errorOverlay")) {
    // A player reads the message, then presses Retry; after the last try the duel is given up.
    // On the wall clock, headless too: what the player waits for (a server coming back) takes
    // real time, however fast the frames run.
    const std::string message = text("errorOverlay/Message");
    const auto now = std::chrono::steady_clock::now();
    if (!errorShownAt_) {
      // With retries at 2, the first two errors are read and retried and the third ends the duel;
      // with 0 the first one does.
      if (retried_ >= options_.retries) {
        failure_ = "the duel screen stopped: " + message;
        return false;
      }
      out_ << "Duel screen: " << message << " Retry" << std::endl;
      errorShownAt_ = now;
    }
    if (now - *errorShownAt_ >= std::chrono::duration<double>(options_.errorReadSeconds)) {
      // Clearing errorShownAt_ along with the press makes the next error start a new read and be
      // checked against the retries again.
      ++retried_;
      errorShownAt_.reset();
      Tap("errorOverlay/Retry");
    } else if (!stepper_) {
      // Headless frames would otherwise run flat out through the read, hundreds of seconds of
      // game time a second: while it lasts they run at the speed a window's would.
      std::this_thread::sleep_for(std::chrono::duration<double>(FrameSeconds()));
    }
    return true;
  }
  if (!namesPrinted_ && !text("rightNameText").empty()) {
    out_ << "Duel: " << text("leftNameText") << " (" << text("leftTrophiesText") << " trophies, PR "
         << text("leftPRText") << ") against " << text("rightNameText") << " (" << text("rightTrophiesText")
         << " trophies, PR " << text("rightPRText") << ")" << std::endl;
    namesPrinted_ = true;
  }
  if (!trackPrinted_ && !text("trackNameText").empty()) {
    out_ << "Track: " << text("trackNameText") << " (" << text("textAsphalt") << ", " << text("textGravel") << ")"
         << std::endl;
    trackPrinted_ = true;
  }
  const engine::Button* ready = duel->readyButton.get();
  // Ready is pressed once per duel and just while the countdown is above 0; if that runs out
  // first, no press is made.
  if (!readyPressed_ && ready && ready->IsInteractable() && shown("readyButton") && duel->countdownValue > 0) {
    out_ << "Ready (" << text("statusText") << ")" << std::endl;
    readyPressed_ = true;
    Tap("readyButton");
  }
  return true;
}

void Autoplay::NoteSavedRun() {
  const ReplayRecorder* recorder = ReplayRecorder::Latest();
  // Compares addresses so that a saved run is counted once, however many frames it stays in the
  // recorder.
  if (!recorder || !recorder->savedReplay || recorder->savedReplay.get() == lastSavedRun_) return;
  const std::shared_ptr<const Replay> run = recorder->savedReplay;
  lastSavedRun_ = run.get();
  DuelSession& session = DuelSession::Instance();
  AutoplayRace race;
  // Numbered before the race joins the list: with two earlier races and duelStart_ at 2, the next
  // one is 2 - 2 + 1 = 1.
  race.number = static_cast<int>(races_.size() - duelStart_) + 1;
  race.playerLeads = session.playerLeads;
  race.playerTime = run->time;
  race.playerFinished = run->finished;
  race.start = session.IsSecondRace() ? session.race2Start : session.race1Start;
  const Race* controller = Race::Latest();
  // The opponent's time comes from the session in Server mode and from the Race's replay
  // otherwise. With neither, opponentTime stays unset, which is what the printed line tests for.
  if (StoredSettings::IsServerMode()) {
    if (session.opponent) race.opponentName = session.opponent->playername();
    if (const std::shared_ptr<const ReplayDto> dto = session.GetCurrentOpponentReplayDto()) {
      race.opponentTime = dto->laptime();
      race.opponentFinished = dto->racecompleted();
    }
  } else if (controller && controller->opponentReplay) {
    race.opponentName = controller->opponentReplay->playerName;
    race.opponentTime = controller->opponentReplay->time;
    // A stored local run carries no finished flag (its file name has none), and only finished
    // runs are ever stored.
    race.opponentFinished = true;
  }
  races_.push_back(race);

  std::string line = fmt::format("Race {} ({}): player {}{}", race.number,
                                 race.playerLeads ? "Head" : "Tail", Seconds(race.playerTime),
                                 race.playerFinished ? "" : " (did not finish)");
  if (race.opponentTime) {
    // The sign is dropped for printing alone; the entry in races_ keeps the time as it came.
    line += fmt::format(", opponent {} {}{}", race.opponentName, Seconds(std::abs(*race.opponentTime)),
                        race.opponentFinished ? "" : " (did not finish)");
  } else {
    line += ", no opponent run";
  }
  line += ", " + StartText(race.start);
  out_ << line << std::endl;
}

bool Autoplay::PlayRaces(int count) {
  // Game time for the whole set, with 60 s on top: a maxRaceSeconds of 300 and two races give 660.
  const double limit = options_.maxRaceSeconds * count + 60;
  // Marks where this set begins, so earlier entries in races_ do not count toward the total and
  // the numbering starts at 1 again.
  duelStart_ = races_.size();
  return PumpUntil([&] { return races_.size() >= duelStart_ + static_cast<size_t>(count); },
                   count == 1 ? "the race" : "the duel's races", limit);
}

// Skips the menus and plays a duel whose opponent run is already in the session. It does not go
// through Fail, so on false the reason is in failure_ but has not been printed.
bool Autoplay::PlayPreparedDuel() {
  if (!ValidFrameLength()) return false;
  const std::shared_ptr<const ReplayDto> lead = DuelSession::Instance().opponentLeadReplayDto();
  if (!lead) {
    failure_ = "no opponent run";
    return false;
  }
  const Tracks::Track* track = Tracks::Get().Find(lead->trackid());
  if (!track) {
    failure_ = "no track " + lead->trackid();
    return false;
  }
  // The track comes from the opponent's lead run, and its number is stored before the load so that
  // the new scene finds it set.
  TrackLoading::activeTrackSceneNumber = lead->trackid();
  engine::SceneManager::LoadScene(track->scene.scenePath);
  DuelSession& session = DuelSession::Instance();
  return WaitForTrackScene() && PlayRaces(2) &&
         PumpUntil([&] { return session.duelResult.has_value(); }, "the duel's result", 60);
}

// ----- Local mode

int Autoplay::RunLocal() {
  StoredSettings::SetGameMode(kLocalMode);
  const Tracks& tracks = Tracks::Get();
  const Tracks::Track* track = nullptr;
  // With no track named, the first in the list that has a scene is used. A named track may lack
  // one, so the test below covers both an unknown name and a missing scene.
  if (options_.track.empty()) {
    for (const Tracks::Track& t : tracks.tracks) {
      if (t.hasScene()) {
        track = &t;
        break;
      }
    }
  } else {
    track = tracks.Find(options_.track);
  }
  if (!track || !track->hasScene()) {
    return Fail("no track \"" + options_.track + "\" in the track list");
  }
  DuelSession::Instance().ResetDuel();
  // The track is handed over as a bare scene name, set before the load. The TrackLoading scene
  // opens first here, whereas PlayPreparedDuel loads the track's scene directly.
  TrackLoading::track = Tracks::SceneNameFromPath(track->scene.scenePath);
  engine::SceneManager::LoadScene("TrackLoading");
  if (!WaitForTrackScene()) return Fail(failure_);
  // Local mode is done as soon as the one run has been saved; no duel result or rewards are waited
  // for.
  if (!PlayRaces(1)) return Fail(failure_);
  return 0;
}

}  // namespace kolvex::app
