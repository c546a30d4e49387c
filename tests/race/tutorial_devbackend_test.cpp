// The tutorial duel of a new account against the real kolvex-devbackend on loopback, started as
// the start-up scene's tutorial road starts it and played through the UI as a player does: the
// balloons over the frozen game, the early press that restarts the countdown at 4 s, the freeze
// at GO with the press-throttle balloon 0.4 s of real time later, the lost race 1 whose easier
// run (GET race/replay) drives race 2 and is scored, the opponent faded out before race 2's
// start, the outcome balloon, and Skip, which saves both flags and opens the hub.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/game_scenes.h"
#include "backend/api_client.h"
#include "backend/devbackend_client_test.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_driver.h"
#include "platform/analytics.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/tutorial_controller.h"
#include "tests/race/support/tutorial_duel.h"
#include "vehicle/car_movement.h"
#include "vehicle/driving_buttons.h"
#include "vehicle/presentation/car_visuals.h"

namespace kolvex {
namespace {

constexpr float kDt = 0.02f;
constexpr const char* kOverlay = "TutorialCanvas/overlayPanel";
constexpr const char* kText = "TutorialCanvas/overlayPanel/balloon/tutorialContainer/imageContainer/text";
constexpr const char* kGotIt = "TutorialCanvas/overlayPanel/balloon/tutorialContainer/buttonNextContainer/GotIt";
constexpr const char* kSkip = "TutorialCanvas/overlayPanel/skipButton";
constexpr const char* kThrottle = "DrivingButtons/Throttle";

class TutorialDevbackendTest : public kolvex_test::DevbackendClientTest {
 protected:
  void SetUp() override {
    DevbackendClientTest::SetUp();
    app::RegisterGameScenes();
    platform::Services::SetAnalytics(analytics);
    StoredSettings::SetGameMode(kServerMode);
    TutorialController::isTutorialDuel = false;
    ui = std::make_unique<engine::UiDriver>(*app, kDt);
    const kolvex_test::Pump pump = [this](const std::function<bool()>& done) { return PumpUntil(done); };
    ASSERT_EQ(kolvex_test::LogInForTutorial(pump), "");
    ASSERT_FALSE(DuelSession::Instance().user()->basictutorialdone()) << "a new account";
    ASSERT_EQ(kolvex_test::StartTutorialDuel(pump), "");
    app->Frame(kDt);
    ASSERT_NE(Race::Latest(), nullptr);
  }
  void TearDown() override {
    ui.reset();
    engine::Time::SetTimeScale(1);
    TutorialController::isTutorialDuel = false;
    app::UnregisterGameScenes();
    DevbackendClientTest::TearDown();
  }

  static TutorialController& tutorial() { return *TutorialController::Latest(); }
  static RaceTimer& timer() { return *RaceTimer::Latest(); }
  static Race& race() { return *Race::Latest(); }
  static bool Visible(const std::string& path) { return engine::UiDriver::Find(path) != nullptr; }
  static std::string Markup() {
    return engine::GameObject::Find(kText)->GetComponent<engine::Text>()->text();
  }
  static bool Frozen() { return engine::Time::timeScale() == 0; }
  static bool BalloonOpen() { return Visible(kOverlay); }

  // Frames of kDt until `done` holds (no network wait); false after `frames` of them.
  bool Step(const std::function<bool()>& done, int frames = 4000) {
    for (int i = 0; i < frames && !done(); ++i) app->Frame(kDt);
    return done();
  }
  // The next balloon is open, read: its markup.
  std::string NextBalloon() {
    EXPECT_TRUE(Step([] { return BalloonOpen(); })) << "no balloon came";
    return BalloonOpen() ? Markup() : std::string();
  }
  void GotIt() { ui->Click(kGotIt); }

  std::shared_ptr<platform::RecordingAnalytics> analytics = std::make_shared<platform::RecordingAnalytics>();
  std::unique_ptr<engine::UiDriver> ui;
};

TEST_F(TutorialDevbackendTest, RaceOneTeachesTheStartOverTheFrozenGame) {
  const std::string h = "<color=#0048FF>";
  // The welcome, during the start countdown: the game frozen under it.
  EXPECT_EQ(NextBalloon(), "Welcome to " + h + "Kolvex</color>.\nHere, it's all about " + h +
                               "1v1 races - duels</color>, against real opponents.");
  EXPECT_TRUE(Frozen());
  EXPECT_LE(timer().countdown, tutorial().tutorialCountDownStartTime);
  EXPECT_TRUE(TutorialController::isTutorialDuel);
  EXPECT_TRUE(Visible(kSkip));
  GotIt();
  EXPECT_FALSE(Frozen());
  EXPECT_FALSE(BalloonOpen());

  // The controls, with their labels, without Skip and the role banner.
  EXPECT_EQ(NextBalloon(), "These are your controls.");
  EXPECT_LE(timer().countdown, tutorial().tutorialCountdownControlsTime);
  EXPECT_TRUE(Visible("controlInstructions/throttleText"));
  EXPECT_FALSE(Visible(kSkip));
  EXPECT_FALSE(Visible("DuelRoleCanvas/DuelRole"));
  GotIt();
  EXPECT_FALSE(Visible("controlInstructions/throttleText"));
  EXPECT_TRUE(Visible("DuelRoleCanvas/DuelRole"));

  // The perfect start, at once.
  ASSERT_TRUE(BalloonOpen());
  EXPECT_EQ(Markup(), "To get the " + h + "perfect start</color>, press and hold " + h +
                          "throttle when the race starts.</color>");
  GotIt();
  EXPECT_EQ(tutorial().phase, TutorialStep::PerfectStartSecond);
  EXPECT_FALSE(BalloonOpen()) << "the next balloon waits for an early press";

  // Pressed too early (3 s before GO, so that the clock goes back): the countdown starts again
  // at 4 s and the throttle button flashes red.
  const DrivingButton& throttle = *tutorial().throttleButton;
  const engine::Color own = throttle.image()->color();
  ASSERT_TRUE(Step([] { return timer().countdown < 3.0f; }));
  ui->Press(kThrottle, 0);
  ASSERT_TRUE(BalloonOpen());
  EXPECT_NEAR(timer().countdown, 4.0f, 1e-4f);
  EXPECT_EQ(Markup(), "Don\u2019t press throttle " + h + "too early</color>. </color>It will cause " + h +
                          "wheel spin</color> and " + h + "slow you down</color>.\nTo get the perfect start, " + h +
                          "press and hold</color> throttle " + h + "exactly when the race starts.</color>");
  ui->Release(0);
  ui->Hold(2);
  EXPECT_GT(throttle.image()->color().r, own.r - 0.01f);
  EXPECT_LT(throttle.image()->color().g, own.g) << "red, on its way back";
  ui->Hold(60);  // over a second of real time, frozen
  EXPECT_TRUE(Frozen());
  EXPECT_FALSE(tutorial().throttleButtonFlashing);
  GotIt();
  EXPECT_EQ(tutorial().phase, TutorialStep::PerfectStartSecond) << "it stays for the next early press";

  // GO without the throttle: frozen exactly at the start signal, the balloon 0.4 s later.
  ASSERT_TRUE(Step([] { return Frozen(); }));
  EXPECT_TRUE(timer().raceStarted);
  EXPECT_EQ(timer().currentTime, 0.0f);
  EXPECT_EQ(tutorial().phase, TutorialStep::PressThrottleNow);
  const float frozenAt = engine::Time::realtimeSinceStartup();
  ASSERT_TRUE(Step([] { return BalloonOpen(); }, 100));
  EXPECT_NEAR(engine::Time::realtimeSinceStartup() - frozenAt, 0.4f, kDt + 1e-4f);
  EXPECT_EQ(Markup(), h + "Press</color> throttle " + h + "NOW!</color>") << "the throttle was pressed before";
  EXPECT_TRUE(Visible("TutorialCanvas/imageFinger"));
  EXPECT_FALSE(Visible(kGotIt));
  EXPECT_FLOAT_EQ(tutorial().darkOverlayImage->color().a, 0.5f);
  EXPECT_EQ(timer().currentTime, 0.0f) << "still at the start signal";

  // The throttle, pressed through the dimmed screen, lets the race go.
  ui->Press(kThrottle, 0);
  EXPECT_FALSE(Frozen());
  EXPECT_FALSE(BalloonOpen());
  EXPECT_EQ(tutorial().phase, TutorialStep::SecondRace);
  ui->Hold(10);
  EXPECT_GT(timer().currentTime, 0);
  ui->Release(0);

  // Each balloon was a step of the tutorial's analytics.
  std::vector<int> steps;
  for (const platform::AnalyticsEvent& e : analytics->events()) {
    if (e.name == "tutorial_step") steps.push_back(e.parameters["step_index"].get<int>());
  }
  EXPECT_THAT(steps, ::testing::ElementsAre(0, 1, 2, 3, 4));
  EXPECT_EQ(analytics->events().front().name, "tutorial_start");

  // The run of race 1, recorded across the countdown begun again, can be played (race 2's ghost
  // and the report are made from it).
  DuelSession& session = DuelSession::Instance();
  ASSERT_TRUE(Step([&] { return session.playerTailReplay != nullptr; }, 4000));
  EXPECT_EQ(session.playerTailReplay->PlaybackProblem(), std::nullopt);
}


TEST_F(TutorialDevbackendTest, AfterALostRaceOneTheEasierRunDrivesRaceTwoAndIsScored) {
  engine::LogCapture log;
  DuelSession& session = DuelSession::Instance();
  const std::shared_ptr<const ReplayDto> firstTail = session.opponentTailReplayDto();
  const float headTime = session.opponentLeadReplayDto()->laptime();
  // Race 1: every balloon closed; at GO the throttle only lets the race go, the car stays behind.
  while (tutorial().phase < TutorialStep::PressThrottleNow || Frozen()) {
    ASSERT_TRUE(Step([] { return BalloonOpen(); }));
    if (Visible(kGotIt)) {
      GotIt();
    } else {
      ui->Press(kThrottle, 0);
      ui->Release(0);
    }
  }
  // At GO the parked opponent car got its Head run.
  ASSERT_TRUE(race().opponentCar && race().opponentCar->replay);
  EXPECT_NEAR(race().opponentCar->replay->time, headTime, 1e-3f);
  // The opponent finishes, the stoppage time runs out: race 1 is lost unfinished, and the
  // backend is asked for an easier run.
  ASSERT_TRUE(Step([&] { return session.playerTailReplay != nullptr; }, 3000));
  EXPECT_FALSE(session.playerTailReplay->finished);
  EXPECT_GT(session.playerTailReplay->time, headTime) << "given the opponent's time and the stoppage time";
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Loading slower opponent replay"));
  ASSERT_TRUE(PumpUntil([&] { return log.Contains(engine::LogLevel::Info, "Loaded opponent replay"); }));
  const std::shared_ptr<const ReplayDto> easier = session.opponentTailReplayDto();
  // The served run is race 2's (the backend's pick may be the run the duel had already).
  EXPECT_NE(easier, firstTail);
  EXPECT_TRUE(easier->has_player());

  // Race 2: the balloons of the Head race.
  const std::string h = "<color=#0048FF>";
  EXPECT_EQ(NextBalloon(), "You " + h + "lost</color> the first race, but that's " + h +
                               "not the end of the world.</color>\nDuels consist of " + h +
                               "two races</color> on the same track.");
  EXPECT_TRUE(session.playerLeads);
  GotIt();
  EXPECT_EQ(Markup(), "Last time you were <color=#1B9BFC>Tail</color>.");
  EXPECT_TRUE(Visible("TutorialCanvas/overlayPanel/tailImage"));
  GotIt();
  EXPECT_EQ(Markup(), "This time you are <color=#FD5126>Head</color> which means you " + h +
                          "start in front</color> but " + h + "the opponent is hidden</color> during the race.");
  EXPECT_TRUE(Visible("TutorialCanvas/overlayPanel/headImage"));
  EXPECT_FALSE(Visible("TutorialCanvas/overlayPanel/tailImage"));

  // Got it: the opponent fades out over the frozen start; time runs once it is gone.
  bool fadeFinished = false;
  float clockAtFade = 0;
  auto finished = race().OnOpponentFadeFinished.Subscribe([&] {
    if (!fadeFinished) clockAtFade = timer().currentTime;
    fadeFinished = true;
  });
  GotIt();
  EXPECT_TRUE(Frozen());
  ASSERT_TRUE(Step([&] { return fadeFinished; }, 200));
  EXPECT_LT(clockAtFade, 0) << "before the start";
  EXPECT_FALSE(timer().raceStarted);
  EXPECT_TRUE(Frozen());
  ASSERT_TRUE(Step([] { return !Frozen(); }, 100));
  EXPECT_FLOAT_EQ(race().opponentCarVisuals->alpha(), 0);

  // At GO the served run drives the opponent car, and the clock follows it.
  ASSERT_TRUE(Step([&] { return timer().raceStarted; }, 400));
  ASSERT_TRUE(race().opponentCar->replay);
  EXPECT_NEAR(race().opponentCar->replay->time, easier->laptime(), 1e-3f);
  EXPECT_EQ(timer().replay(), race().opponentCar->replay);
  EXPECT_EQ(race().opponentReplay, race().opponentCar->replay);

  // The duel is scored with it, and the backend takes the report naming it.
  ASSERT_TRUE(Step([&] { return session.duelResult.has_value(); }, 3000));
  EXPECT_NEAR(session.duelResult->opponentTime2, easier->laptime(), 1e-4f);
  ASSERT_TRUE(PumpUntil([&] { return session.rewards() != nullptr; }));

  // The outcome balloon over the duel results; the basic tutorial is reported done.
  EXPECT_EQ(NextBalloon(), "After both races, the driver with " + h + "better total time wins.</color>");
  ASSERT_TRUE(PumpUntil([&] { return session.user()->basictutorialdone(); }));
  GotIt();
  EXPECT_FALSE(BalloonOpen());
  EXPECT_FALSE(Frozen());
}

TEST_F(TutorialDevbackendTest, SkipSavesBothFlagsAndOpensTheHub) {
  ASSERT_FALSE(NextBalloon().empty());
  ui->Click(kSkip);
  // The record says so at once; the duel is no longer the tutorial's.
  EXPECT_TRUE(DuelSession::Instance().user()->basictutorialdone());
  EXPECT_FALSE(TutorialController::isTutorialDuel);
  EXPECT_FALSE(Visible("TutorialCanvas"));
  EXPECT_EQ(analytics->names().back(), "tutorial_skip");
  // Once saved, the hub.
  ASSERT_TRUE(PumpUntil([] { return engine::SceneManager::GetActiveScene().name() == "Initial"; }));
  EXPECT_FALSE(Frozen());
  // The backend keeps both flags: a new login brings them back.
  DuelSession::Instance().SetUser(nullptr);
  const kolvex_test::Pump pump = [this](const std::function<bool()>& done) { return PumpUntil(done); };
  ASSERT_EQ(kolvex_test::LogInForTutorial(pump), "");
  EXPECT_TRUE(DuelSession::Instance().user()->basictutorialdone());
  EXPECT_TRUE(DuelSession::Instance().user()->opponentoverlaptutorialdone());
  EXPECT_FALSE(DuelSession::Instance().user()->jumpgaspedaltutorialdone());
}

}  // namespace
}  // namespace kolvex
