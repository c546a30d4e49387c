// The tutorial duel on the tutorial track against a scripted backend (tests/support/
// fault_server.h), where the answers and the request bodies are the test's: the exact player
// updates of the overlap, jump and Skip lessons, the 3-2-1 resume, a Skip whose save fails (the
// game runs on), the easier run's request and every kind of answer to it (served, empty,
// unplayable, failed, too late), the balloon's pieces, and the shipped timings.

#include "race/tutorial_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_scenes.h"
#include "backend/backend_test_support.h"
#include "bench/seed_runs.h"
#include "core/gameplay_settings.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/texture.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/tuning.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_driver.h"
#include "platform/analytics.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/replay_recorder.h"
#include "race/track_loading.h"
#include "support/fault_server.h"
#include "vehicle/car_movement.h"

namespace kolvex {
namespace {

using kolvex_test::Bytes;
using testsupport::Answer;

constexpr float kDt = 0.02f;
constexpr const char* kScene = "tracks/051_TrainingGround.scene";
constexpr const char* kOverlay = "TutorialCanvas/overlayPanel";
constexpr const char* kText = "TutorialCanvas/overlayPanel/balloon/tutorialContainer/imageContainer/text";
constexpr const char* kGotIt = "TutorialCanvas/overlayPanel/balloon/tutorialContainer/buttonNextContainer/GotIt";
constexpr const char* kSkip = "TutorialCanvas/overlayPanel/skipButton";
constexpr const char* kThrottle = "DrivingButtons/Throttle";
const std::string kH = "<color=#0048FF>";

std::shared_ptr<ReplayDto> Seed(const std::string& role, const std::string& driver, const std::string& id) {
  return kolvex_bench::SeedRun(kolvex_bench::SeedFile(role, driver, "051"), id);
}

class TutorialTest : public kolvex_test::BackendClientTest {
 protected:
  void SetUp() override {
    BackendClientTest::SetUp();
    PointAt(server.baseUrl());
    app::RegisterGameScenes();
    platform::Services::SetAnalytics(analytics);
    StoredSettings::SetGameMode(kServerMode);
    StoredSettings::SetString(keys::kPlayerName, "Tester");
    TutorialController::isTutorialDuel = false;
    UserDto user;
    user.set_username("tester");
    user.set_displayname("Tester");
    DuelSession::Instance().SetUser(std::make_shared<UserDto>(user));
    UserDto saved = user;
    saved.set_basictutorialdone(true);
    server.Always("PUT", "auth", Answer::Ok(Bytes(saved)));
    ui = std::make_unique<engine::UiDriver>(*app, kDt);
  }
  void TearDown() override {
    ui.reset();
    engine::Time::SetTimeScale(1);
    TutorialController::isTutorialDuel = false;
    app::UnregisterGameScenes();
    BackendClientTest::TearDown();
  }

  // The tutorial duel as the road starts it (race 1, the player as Tail), or straight into race 2
  // after a race 1 of `race1Time` (the player as Head).
  void Load(bool raceTwo = false, float race1Time = 30.0f) {
    DuelSession& session = DuelSession::Instance();
    session.playerLeads = false;
    session.ResetDuel();
    OpponentDto opponent;
    opponent.set_playername("Mika");
    opponent.set_leadreplay("lead-1");
    opponent.set_tailreplay("tail-2");
    session.opponent = std::make_shared<const OpponentDto>(opponent);
    lead = Seed("lead", "Mika", "lead-1");
    tail = Seed("tail", "Ronja", "tail-2");
    ASSERT_TRUE(lead && tail);
    session.SetOpponentLeadReplayDto(lead);
    session.SetOpponentTailReplayDto(tail);
    if (raceTwo) {
      auto race1 = std::make_shared<Replay>();
      race1->trackName = "051";
      race1->SetTime(race1Time);
      race1->finished = true;
      session.playerTailReplay = race1;
      session.playerLeads = true;
    }
    TrackLoading::activeTrackSceneNumber = "051";
    engine::SceneManager::LoadScene(kScene);
    app->Frame(kDt);  // the scene loads at the end of this frame
    app->Frame(kDt);  // its first frame: the tutorial has started, the race is set up
    ASSERT_NE(TutorialController::Latest(), nullptr);
  }

  static TutorialController& tutorial() { return *TutorialController::Latest(); }
  static RaceTimer& timer() { return *RaceTimer::Latest(); }
  static Race& race() { return *Race::Latest(); }
  static bool Visible(const std::string& path) { return engine::UiDriver::Find(path) != nullptr; }
  static bool Frozen() { return engine::Time::timeScale() == 0; }
  static bool BalloonOpen() { return Visible(kOverlay); }
  static std::string Markup() { return engine::GameObject::Find(kText)->GetComponent<engine::Text>()->text(); }

  bool Step(const std::function<bool()>& done, int frames = 4000) {
    for (int i = 0; i < frames && !done(); ++i) app->Frame(kDt);
    return done();
  }
  std::string NextBalloon() {
    EXPECT_TRUE(Step([] { return BalloonOpen(); })) << "no balloon came";
    return BalloonOpen() ? Markup() : std::string();
  }
  // Race 1's lessons closed as they come, the throttle pressed at GO: the race runs.
  void PlayToTheStart() {
    while (tutorial().phase < TutorialStep::SecondRace) {
      ASSERT_TRUE(Step([] { return BalloonOpen(); }));
      if (Visible(kGotIt)) {
        ui->Click(kGotIt);
      } else {
        ui->Press(kThrottle, 0);
        ui->Release(0);
      }
    }
    ASSERT_FALSE(Frozen());
    ASSERT_TRUE(timer().inProgress);
  }
  // The PUT auth bodies sent so far.
  std::vector<std::string> AuthBodies() const {
    std::vector<std::string> bodies;
    for (const testsupport::RecordedRequest& r : server.RequestsTo("PUT", "auth")) bodies.push_back(r.body);
    return bodies;
  }

  testsupport::FaultServer server;
  std::shared_ptr<platform::RecordingAnalytics> analytics = std::make_shared<platform::RecordingAnalytics>();
  std::unique_ptr<engine::UiDriver> ui;
  std::shared_ptr<ReplayDto> lead, tail;
};

// ----- The lessons that come when they happen

TEST_F(TutorialTest, OverlapAndJumpExplainOnceAndSendOnlyTheirFlag) {
  Load();
  ASSERT_NO_FATAL_FAILURE(PlayToTheStart());

  // The ghost overlapped: the balloon, frozen, without Skip.
  race().opponentCar->OnOpponentOverlap.Raise();
  ASSERT_TRUE(BalloonOpen());
  EXPECT_EQ(Markup(), "Your opponent is a ghost but " + kH + "overlapping</color> them will " + kH +
                          "slow you down</color>. Try to " + kH + "avoid it</color>.");
  EXPECT_TRUE(Frozen());
  EXPECT_FALSE(Visible(kSkip));
  ASSERT_TRUE(PumpUntil([&] { return server.Attempts("PUT", "auth") == 1; }));
  EXPECT_EQ(AuthBodies().back(), std::string("\x80\x01\x01", 3)) << "opponentOverlapTutorialDone = true only";

  // Got it: "RESUMING IN" 3, 2, 1 a second apart in real time, still frozen; then the race runs.
  ui->Click(kGotIt);
  EXPECT_TRUE(Visible("TutorialCanvas/resumingInText"));
  EXPECT_FALSE(Visible(kGotIt));
  std::vector<std::string> numbers;
  const float resumeStart = engine::Time::realtimeSinceStartup();
  float resumedAt = 0;
  for (int i = 0; i < 300 && Frozen(); ++i) {
    const engine::GameObject* n = engine::UiDriver::Find("TutorialCanvas/countdownText");
    const std::string shown = n ? engine::UiDriver::TextOf(*n) : std::string();
    if (!shown.empty() && (numbers.empty() || numbers.back() != shown)) numbers.push_back(shown);
    app->Frame(kDt);
    resumedAt = engine::Time::realtimeSinceStartup();
  }
  EXPECT_THAT(numbers, ::testing::ElementsAre("3", "2", "1"));
  // Each of the three steps ends on a frame: up to a frame late (its timer's sum of frame times
  // may fall a rounding short of the step), so three frames at most over all.
  EXPECT_NEAR(resumedAt - resumeStart, 3 * tutorial().countdownStepDuration, 3 * kDt + 1e-3);
  EXPECT_FALSE(Frozen());
  EXPECT_FALSE(BalloonOpen());
  EXPECT_FALSE(Visible("TutorialCanvas/resumingInText"));
  EXPECT_FALSE(Visible("TutorialCanvas/countdownText"));

  // Once only.
  race().opponentCar->OnOpponentOverlap.Raise();
  EXPECT_FALSE(BalloonOpen());

  // The throttle released high in the air.
  race().car->OnJumpThrottleRelease.Raise();
  ASSERT_TRUE(BalloonOpen());
  EXPECT_EQ(Markup(), kH + "Releasing</color> throttle " + kH + "in air</color> will " + kH + "slow you down.</color>");
  EXPECT_TRUE(Visible(kGotIt));
  ASSERT_TRUE(PumpUntil([&] { return server.Attempts("PUT", "auth") == 2; }));
  EXPECT_EQ(AuthBodies().back(), std::string("\x88\x01\x01", 3)) << "jumpGasPedalTutorialDone = true only";
  race().car->OnJumpThrottleRelease.Raise();
  ASSERT_TRUE(PumpUntil([&] { return DuelSession::Instance().user()->basictutorialdone(); }))
      << "each answer's record is kept";
  EXPECT_EQ(server.Attempts("PUT", "auth"), 2) << "once only";

  std::vector<nlohmann::json> steps;
  for (const platform::AnalyticsEvent& e : analytics->events()) {
    if (e.name == "tutorial_step" && e.parameters["step_index"].get<int>() >= 100) steps.push_back(e.parameters);
  }
  EXPECT_THAT(steps, ::testing::ElementsAre(nlohmann::json({{"name", "OpponentOverlap"}, {"step_index", 100}}),
                                            nlohmann::json({{"name", "JumpThrottleRelease"}, {"step_index", 101}})));
}

TEST_F(TutorialTest, NotPressedBeforeGoTheBalloonAsksToPressAndHold) {
  Load();
  while (tutorial().phase < TutorialStep::PressThrottleNow) {
    ASSERT_TRUE(Step([] { return BalloonOpen() || Frozen(); }));
    if (BalloonOpen()) ui->Click(kGotIt);
  }
  EXPECT_EQ(NextBalloon(), "To get the perfect start " + kH + "press and hold</color>, throttle " + kH +
                               "exactly when the race starts.</color>");
}

TEST_F(TutorialTest, WithoutARunAtGoTheOpponentCarStaysParkedWhateverThePlayerPresses) {
  engine::LogCapture log;
  Load();
  const engine::Vector3 parked = race().opponentCar->transform().position();
  // The run goes missing before the start signal.
  DuelSession::Instance().SetOpponentLeadReplayDto(nullptr);
  ASSERT_NO_FATAL_FAILURE(PlayToTheStart());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "No opponent run at the start"));
  EXPECT_FALSE(race().opponentCar->replay);
  // The player drives off; the parked car does not take the player's throttle.
  const engine::Vector3 start = race().car->transform().position();
  ui->Press(kThrottle, 0);
  ui->Hold(100);
  ui->Release(0);
  EXPECT_GT(engine::Distance(race().car->transform().position(), start), 3);
  // (It settles on its springs: only the ground distance counts.)
  const engine::Vector3 now = race().opponentCar->transform().position();
  EXPECT_LT(engine::Distance(engine::Vector2(now.x, now.z), engine::Vector2(parked.x, parked.z)), 0.2f);
}

// ----- Skip

TEST_F(TutorialTest, ASkipInRaceTwoWhoseSaveFailsLetsTheGameRunOn) {
  engine::LogCapture log;
  server.Always("PUT", "auth", Answer::Status(500));
  Load(/*raceTwo=*/true, /*race1Time=*/20.0f);
  EXPECT_EQ(NextBalloon(), "You " + kH + "won</color> the first race, but that's only " + kH +
                               "half of the match.</color>\nDuels consist of " + kH + "two races</color> on the same track.");
  ui->Click(kSkip);
  // Skip closes the balloon, and its got-it opens the next step frozen.
  EXPECT_TRUE(Frozen());
  EXPECT_FALSE(Visible("TutorialCanvas"));
  // Every attempt of the save, then the failure: the race is the player's again.
  ASSERT_TRUE(PumpUntil([] { return !Frozen(); }));
  EXPECT_EQ(server.Attempts("PUT", "auth"), 1 + ApiClient::maxRetries);
  for (const std::string& body : AuthBodies()) {
    EXPECT_EQ(body, std::string("\x78\x01\x80\x01\x01", 5)) << "basicTutorialDone and opponentOverlapTutorialDone";
  }
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to save user data "));
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "051_TrainingGround");
  EXPECT_TRUE(TutorialController::TutorialSeen()) << "skipped here, whatever the backend keeps";
  ASSERT_TRUE(Step([] { return RaceTimer::Latest()->raceStarted; }, 400));
}

// ----- The easier run for race 2

struct EasierRunCase {
  const char* what;
  std::function<Answer(const ReplayDto& served)> answer;
  bool replaced;
  const char* logged;
};

TEST_F(TutorialTest, TheEasierRunReplacesRaceTwosOnlyWhenItCanBeRaced) {
  const EasierRunCase cases[] = {
      {"a served run", [](const ReplayDto& served) { return Answer::Ok(Bytes(served)); }, true, "Loaded opponent replay"},
      {"an empty answer", [](const ReplayDto&) { return Answer::Empty(); }, false,
       "Failed to load opponent replay for second race "},
      {"a run that cannot be raced",
       [](const ReplayDto& served) {
         ReplayDto broken = served;
         broken.set_data("not a run");
         return Answer::Ok(Bytes(broken));
       },
       false, "Failed to load opponent replay for second race "},
      {"a failure", [](const ReplayDto&) { return Answer::Status(404); }, false,
       "Failed to load opponent replay for second race NotFound"},
  };
  for (const EasierRunCase& c : cases) {
    SCOPED_TRACE(c.what);
    engine::LogCapture log;
    const std::shared_ptr<ReplayDto> served = Seed("tail", "Tavi", "easy-3");
    server.Always("GET", "race/replay", c.answer(*served));
    Load();
    // Race 1 lost, slower than the Head run.
    auto race1 = std::make_shared<Replay>();
    race1->trackName = "051";
    race1->SetTime(31.5f);
    DuelSession::Instance().playerTailReplay = race1;
    ReplayRecorder::Latest()->OnReplaySaved.Raise();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Loading slower opponent replay"));
    ASSERT_TRUE(PumpUntil([&] { return log.Contains(c.logged); })) << log.Text();
    const std::vector<testsupport::RecordedRequest> asked = server.RequestsTo("GET", "race/replay");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Param("time"), "31.5");
    EXPECT_EQ(asked[0].Param("trackId"), "051");
    EXPECT_EQ(asked[0].Param("lead"), "False");
    const std::shared_ptr<const ReplayDto> now = DuelSession::Instance().opponentTailReplayDto();
    if (c.replaced) {
      EXPECT_EQ(now->externalid(), "easy-3");
    } else {
      EXPECT_EQ(now, tail) << "the first run stays";
    }
    // Once per duel: a second saved run asks nothing more.
    ReplayRecorder::Latest()->OnReplaySaved.Raise();
    PumpFrames(5);
    EXPECT_EQ(server.RequestsTo("GET", "race/replay").size(), 1u);
    server.ClearRecords();
  }
}

TEST_F(TutorialTest, AWonRaceOneAsksForNoEasierRun) {
  Load();
  auto race1 = std::make_shared<Replay>();
  race1->trackName = "051";
  race1->SetTime(lead->laptime() - 0.5f);
  race1->finished = true;
  DuelSession::Instance().playerTailReplay = race1;
  TutorialController::forceOpponentFade = true;
  tutorial().HandleReplaySaved();
  EXPECT_FALSE(TutorialController::forceOpponentFade);
  PumpFrames(5);
  EXPECT_EQ(server.Attempts("GET", "race/replay"), 0);
}

TEST_F(TutorialTest, AnEasierRunArrivingAfterRaceTwosStartIsNotTaken) {
  engine::LogCapture log;
  const std::shared_ptr<ReplayDto> served = Seed("tail", "Tavi", "easy-3");
  server.Always("GET", "race/replay", Answer::Ok(Bytes(*served)).Held());
  Load(/*raceTwo=*/true, /*race1Time=*/31.5f);
  tutorial().HandleReplaySaved();
  ASSERT_TRUE(PumpUntil([&] { return server.Attempts("GET", "race/replay") == 1; }));
  // Race 2's balloons, the fade, the start: the first run drives the opponent.
  while (!timer().raceStarted) {
    if (BalloonOpen() && Visible(kGotIt)) ui->Click(kGotIt);
    app->Frame(kDt);
  }
  ASSERT_TRUE(race().opponentCar->replay);
  EXPECT_NEAR(race().opponentCar->replay->time, tail->laptime(), 1e-3f);
  server.ReleaseHeld();
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("it came after the start of race 2"); })) << log.Text();
  EXPECT_EQ(DuelSession::Instance().opponentTailReplayDto(), tail) << "the run raced is the run scored";
  EXPECT_NEAR(race().opponentCar->replay->time, tail->laptime(), 1e-3f);
}

// ----- The balloon

TEST_F(TutorialTest, TheBalloonIsAsWideAsItsLongestLineWithPiecesForItsLineCount) {
  Load();
  const TutorialController& t = tutorial();
  auto check = [&](int lines) {
    const std::string n = std::to_string(lines);
    EXPECT_EQ(t.imageMidBackground->sprite()->name, "BalloonMid" + n);
    EXPECT_EQ(t.imageLeftBackground->sprite()->name, "BalloonLeft" + n);
    EXPECT_EQ(t.imageRightBackground->sprite()->name, "BalloonRight" + n);
    const engine::Vector2 native = t.imageMidBackground->sprite()->size();
    const float h = native.y * 1.2f;
    EXPECT_FLOAT_EQ(t.midBackgroundRect->sizeDelta().y, h);
    EXPECT_FLOAT_EQ(t.midBackgroundRect->sizeDelta().x, t.midBackgroundWidth);
    const float side = t.textPadding + t.text->preferredWidth() / 2 - t.midBackgroundWidth / 2;
    EXPECT_FLOAT_EQ(t.leftBackgroundRect->sizeDelta().x, side);
    EXPECT_FLOAT_EQ(t.rightBackgroundRect->sizeDelta().x, side);
    EXPECT_FLOAT_EQ(t.leftBackgroundRect->sizeDelta().y, t.leftBackgroundSprite[lines - 1]->size().y * 1.2f);
    EXPECT_FLOAT_EQ(t.imageContainer->sizeDelta().y, h);
    EXPECT_FLOAT_EQ(t.tutorialContainer->sizeDelta().y, t.buttonContainer->size().y + h);
    // Nothing wraps: the text keeps its lines.
    EXPECT_EQ(t.text->Layout().lineCount, lines);
  };
  // Two lines: the welcome.
  ASSERT_FALSE(NextBalloon().empty());
  check(2);
  ui->Click(kGotIt);
  // One line: the controls.
  EXPECT_EQ(NextBalloon(), "These are your controls.");
  check(1);
}

// ----- The shipped timings

TEST(TutorialTuningTest, TheShippedLessonsFitIntoTheStartCountdown) {
  TutorialController tutorial;
  ASSERT_NO_THROW(LoadTutorialTuning(tutorial));
  EXPECT_FLOAT_EQ(tutorial.midBackgroundWidth, 248);
  EXPECT_FLOAT_EQ(tutorial.pressThrottleInstructionsDelay, 0.4f);
  EXPECT_EQ(tutorial.highlightColor, "#0048FF");
  EXPECT_EQ(tutorial.headColor, "#FD5126");
  EXPECT_EQ(tutorial.tailColor, "#1B9BFC");
  EXPECT_FLOAT_EQ(tutorial.fadeOutDelay, 0.3f);
  // The race's countdown is the camera's intro plus 3 s; both countdown balloons open inside it,
  // the controls after the welcome, both early enough for an early press to be one.
  const float countdown = engine::LoadTuningJson("FollowCamera").at("introDuration").get<float>() + 3;
  const GameplaySettings& settings = GameplaySettings::Get();
  float fastest = 0;
  for (float acceleration : {settings.accelerationMin, settings.accelerationMax}) {
    fastest = std::max(fastest, settings.GetTutorialPerfectStartTime(acceleration));
  }
  EXPECT_LT(tutorial.tutorialCountDownStartTime, countdown);
  EXPECT_LT(tutorial.tutorialCountdownControlsTime, tutorial.tutorialCountDownStartTime);
  EXPECT_GT(tutorial.tutorialCountdownControlsTime, fastest);
  EXPECT_LT(tutorial.secondRaceDelay, countdown);
}

}  // namespace
}  // namespace kolvex
