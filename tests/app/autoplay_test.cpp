// A whole "Server" duel played headless by the autoplay against the real kolvex-devbackend on
// loopback: login, tutorial flag, opponent, match start, run download, race 1, roles swapped for
// race 2, the stoppage time, the result, the match report with both runs (checked in the
// devbackend's own database) and the rewards in the duel session. Plus the executable's exit
// status when the backend cannot be reached.

#include "app/autoplay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "app/game_scenes.h"
#include "backend/api_client.h"
#include "core/stored_settings.h"
#include "engine/paths.h"
#include "backend/devbackend_client_test.h"
#include "core/gameplay_settings.h"
#include "core/tours.h"
#include "engine/log.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/replay.h"
#include "vehicle/car_movement.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/presentation_assets.h"
#include "support/database_rows.h"
#include "support/devbackend_process.h"
#include "support/fault_server.h"
#include "core/tracks.h"
#include "engine/scene.h"
#include "engine/layers.h"
#include "engine/physics/collider.h"
#include "engine/time.h"
#include "race/race_timer.h"
#include "support/scratch_folder.h"
#include "tests/race/support/tutorial_duel.h"

namespace kolvex {
namespace {



class AutoplayDuelTest : public kolvex_test::DevbackendClientTest {
 protected:
  void SetUp() override {
    DevbackendClientTest::SetUp();
    app::RegisterGameScenes();
  }
  // Later tests in the same process build track scenes of their own.
  void TearDown() override {
    app::UnregisterGameScenes();
    DevbackendClientTest::TearDown();
  }
};

TEST_F(AutoplayDuelTest, PlaysAWholeServerDuelAndReportsBothRuns) {
  std::ostringstream out;
  app::AutoplayOptions options;
  options.mode = "Server";
  app::Autoplay autoplay(*app, options, out);
  ASSERT_EQ(autoplay.Run(), 0) << out.str() << autoplay.failure();

  DuelSession& session = DuelSession::Instance();
  // The duel screen as the autoplay saw it: the two players, the track, and Ready pressed while
  // the countdown ran.
  ASSERT_TRUE(session.opponent);
  EXPECT_NE(out.str().find("Duel: Tester ("), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(" against " + session.opponent->playername() + " ("), std::string::npos) << out.str();
  ASSERT_TRUE(session.opponentLeadReplayDto());
  const Tracks::Track* shownTrack = Tracks::Get().Find(session.opponentLeadReplayDto()->trackid());
  ASSERT_NE(shownTrack, nullptr);
  EXPECT_NE(out.str().find("Track: " + shownTrack->name + " (Asphalt: "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Ready (RACE STARTING IN... "), std::string::npos) << out.str();

  // The tutorial's end went to the backend and the returned record was kept.
  ASSERT_TRUE(session.user());
  EXPECT_TRUE(session.user()->basictutorialdone());
  // The duel was started from the tour's card: the whole tour is the duel's.
  EXPECT_EQ(session.activeTour.serverId, "1");
  EXPECT_EQ(session.activeTour.displayName, Tours::Get().Item(0).displayName);

  // Opponent, its two runs and the track.
  ASSERT_TRUE(session.opponent);
  ASSERT_TRUE(session.opponentLeadReplayDto() && session.opponentTailReplayDto());
  const std::string track = session.opponentLeadReplayDto()->trackid();
  EXPECT_NE(track, GameplaySettings::Get().tutorialTrackNumber) << "the tutorial was done first";

  // The new account's tutorial duel came first: its two races, then the tour duel's two, the
  // roles swapped between them, each line printed.
  ASSERT_EQ(autoplay.races().size(), 4u);
  EXPECT_NE(out.str().find("Tutorial done\n"), std::string::npos) << out.str();
  const std::vector<app::AutoplayRace> duel(autoplay.races().begin() + 2, autoplay.races().end());
  EXPECT_EQ(duel[0].number, 1);
  EXPECT_NE(duel[0].playerLeads, duel[1].playerLeads);
  EXPECT_EQ(duel[0].playerLeads, session.playerLeadsFirst);
  EXPECT_NE(out.str().find("Race 1 ("), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Race 2 ("), std::string::npos) << out.str();
  for (const app::AutoplayRace& race : duel) {
    EXPECT_EQ(race.opponentName, session.opponent->playername());
    EXPECT_TRUE(race.opponentTime.has_value());
  }

  // Both cars raced in their skins: the player's selected one and the opponent's.
  const Skins& catalogue = *PresentationAssets::Current().skins;
  const CarDto* car = DuelSession::SelectedCar(*session.user());
  ASSERT_TRUE(car && session.opponent->has_car());
  EXPECT_EQ(session.playerSkin, catalogue.EntryFor(car->selectedskin(), "the player's car"));
  EXPECT_EQ(session.opponentSkin, catalogue.EntryFor(session.opponent->car().selectedskin(), "the opponent's car"));
  const Race* race = Race::Latest();
  ASSERT_TRUE(race && race->car && race->opponentCar);
  for (const auto& [racer, skin] : {std::pair{race->car.get(), session.playerSkin},
                                    std::pair{race->opponentCar.get(), session.opponentSkin}}) {
    ASSERT_TRUE(skin);
    const CarVisuals* visuals = racer->GetComponent<CarVisuals>();
    ASSERT_TRUE(visuals && visuals->meshRenderer);
    const std::string paint = visuals->meshRenderer->sharedMaterials().at(0)->name();
    EXPECT_EQ(paint, skin->skinComponents.empty() ? "CarPaint" : skin->skinComponents[0].lowResSkinReference)
        << racer->gameObject().name() << " in " << skin->skinName;
  }

  // The result: the slower side of a race never trails by more than the stoppage time, since
  // the race ends when the stoppage time runs out.
  ASSERT_TRUE(session.duelResult);
  const DuelResult& result = *session.duelResult;
  const float stoppage = GameplaySettings::Get().stoppageTime;
  EXPECT_LE(std::abs(result.Race1Diff()), stoppage + 0.05f) << out.str();
  EXPECT_LE(std::abs(result.Race2Diff()), stoppage + 0.05f) << out.str();
  EXPECT_GT(result.playerTime1, 0);
  EXPECT_GT(result.playerTime2, 0);
  EXPECT_NE(result.outcome, DuelOutcome::Surrendered);
  EXPECT_EQ(session.tourState, TourSelectionState::Completed);
  ASSERT_TRUE(session.playerLeadReplay && session.playerTailReplay);
  EXPECT_EQ(session.playerLeadReplay->trackName, track);

  // The rewards of the report, with the player record they carry.
  ASSERT_TRUE(session.rewards());
  ASSERT_TRUE(session.rewards()->has_user());
  EXPECT_EQ(session.user()->username(), session.rewards()->user().username());
  EXPECT_NE(out.str().find("Rewards: "), std::string::npos);

  // What the devbackend received: the match with both runs' time stamps, and the two runs.
  const kolvex_test::DatabaseFile db(scratch / "backend.db");
  const std::vector<std::string> account =
      db.Row("SELECT id, basic_tutorial_done FROM accounts WHERE display_name = 'Tester'");
  ASSERT_EQ(account.size(), 2u);
  EXPECT_EQ(account[1], "1");
  // The last completed match: the tour's duel (the tutorial duel came first; an opponent's
  // rematch offer may have opened one more, left unplayed).
  const std::vector<std::string> match = db.Row(
      "SELECT track_id, lead_timestamp, tail_timestamp, rewards IS NOT NULL, fee_paid FROM matches "
      "WHERE account_id = " + account[0] + " AND state = 2 ORDER BY id DESC LIMIT 1");
  ASSERT_EQ(match.size(), 5u) << "no match stored";
  EXPECT_EQ(match[0], track);
  EXPECT_EQ(match[1], std::to_string(session.playerLeadReplay->timestamp));
  EXPECT_EQ(match[2], std::to_string(session.playerTailReplay->timestamp));
  EXPECT_EQ(match[3], "1");
  const std::vector<std::string> runs = db.Row(
      "SELECT COUNT(*), SUM(lead) FROM runs WHERE account_id = " + account[0] + " AND track_id = '" + track + "'");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], "2") << "both runs are stored";
  EXPECT_EQ(runs[1], "1") << "one as Head, one as Tail";
}

// A fresh data folder: the autoplay types a name at the start-up scene, gets through the tutorial
// duel back to the hub, claims the daily reward on the main menu and races from the tours screen,
// pressing only buttons.
TEST_F(AutoplayDuelTest, FromAFreshFolderItNamesThePlayerPassesTheTutorialAndClaimsTheReward) {
  StoredSettings::SetString(keys::kPlayerName, "");
  std::vector<std::string> scenes;
  auto subscription = engine::SceneManager::sceneLoaded().Subscribe([&](engine::Scene& scene, engine::LoadSceneMode mode) {
    if (mode == engine::LoadSceneMode::Single) scenes.push_back(scene.name());
  });
  std::ostringstream out;
  app::AutoplayOptions options;
  options.mode = "Server";
  app::Autoplay autoplay(*app, options, out);
  ASSERT_EQ(autoplay.Run(), 0) << out.str() << autoplay.failure();

  for (const char* line : {"Name: Autoplay\n", "Logged in as Autoplay\n", "Tutorial duel on 051_TrainingGround\n", "Tutorial done\n",
                           "Daily reward claimed: money ", "Duel: Autoplay ("}) {
    EXPECT_NE(out.str().find(line), std::string::npos) << line << "\n" << out.str();
  }
  // The first day's reward is 100 on top of what the tutorial duel earned.
  const std::string claimed = "Daily reward claimed: money ";
  const size_t at = out.str().find(claimed);
  ASSERT_NE(at, std::string::npos);
  int before = 0, after = 0;
  ASSERT_EQ(std::sscanf(out.str().c_str() + at + claimed.size(), "%d -> %d", &before, &after), 2) << out.str();
  EXPECT_EQ(after - before, 100);
  // The records of the tutorial duel were announced on the menu and closed.
  EXPECT_NE(out.str().find("Track record: Training Ground "), std::string::npos) << out.str();
  EXPECT_EQ(StoredSettings::GetString(keys::kPlayerName), "Autoplay");
  ASSERT_TRUE(DuelSession::Instance().opponentLeadReplayDto());
  const Tracks::Track* track = Tracks::Get().Find(DuelSession::Instance().opponentLeadReplayDto()->trackid());
  ASSERT_TRUE(track);
  const std::vector<std::string> expected = {"Initial", "051_TrainingGround", "Initial",      "MainMenu",
                                             "Tournaments", "Duel",           "TrackLoading", Tracks::SceneNameFromPath(track->scene.scenePath)};
  EXPECT_EQ(scenes, expected);
}

// A new account's tutorial duel, started as the start-up scene's tutorial road starts it.
class AutoplayTutorialTest : public AutoplayDuelTest {
 protected:
  void SetUp() override {
    AutoplayDuelTest::SetUp();
    const kolvex_test::Pump pump = [this](const std::function<bool()>& done) { return PumpUntil(done); };
    ASSERT_EQ(kolvex_test::LogInForTutorial(pump), "");
    ASSERT_FALSE(DuelSession::Instance().user()->basictutorialdone());
    ASSERT_EQ(kolvex_test::StartTutorialDuel(pump), "");
  }
  void TearDown() override {
    engine::Time::SetTimeScale(1);
    AutoplayDuelTest::TearDown();
  }
  static bool Printed(const std::string& out, const std::string& line) {
    return out.find(line + "\n") != std::string::npos;
  }
};

TEST_F(AutoplayTutorialTest, PlaysTheLessonsOfBothRacesAndTheOutcome) {
  std::ostringstream out;
  app::AutoplayOptions options;
  options.mode = "Server";
  app::Autoplay autoplay(*app, options, out);
  ASSERT_EQ(autoplay.PlayTutorialDuel(), 0) << out.str() << autoplay.failure();
  const std::string o = out.str();
  // Each balloon printed as it opened, in order.
  const std::vector<std::string> balloons = {
      "Tutorial: Welcome to Kolvex. Here, it's all about 1v1 races - duels, against real opponents.",
      "Tutorial: These are your controls.",
      "Tutorial: To get the perfect start, press and hold throttle when the race starts.",
      // The autoplay never presses early: the balloon at GO asks to press and hold.
      "Tutorial: To get the perfect start press and hold, throttle exactly when the race starts.",
      "Tutorial: Last time you were Tail.",
      "Tutorial: This time you are Head which means you start in front but the opponent is hidden during the "
      "race.",
      "Tutorial: After both races, the driver with better total time wins."};
  size_t at = 0;
  for (const std::string& balloon : balloons) {
    const size_t found = o.find(balloon + "\n", at);
    ASSERT_NE(found, std::string::npos) << balloon << "\n" << o;
    at = found;
  }
  EXPECT_NE(o.find("Tutorial: You "), std::string::npos) << "race 2's first balloon";
  ASSERT_EQ(autoplay.races().size(), 2u);
  EXPECT_FALSE(autoplay.races()[0].playerLeads) << "race 1 as Tail";
  EXPECT_TRUE(Printed(o, "Tutorial done"));
  EXPECT_NE(o.find("Pressed Rewards: the rewards pages are open"), std::string::npos) << o;
  EXPECT_TRUE(DuelSession::Instance().user()->basictutorialdone());
  EXPECT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(AutoplayTutorialTest, WithTutorialSkipItPressesSkipAndReachesTheHub) {
  std::ostringstream out;
  app::AutoplayOptions options;
  options.mode = "Server";
  options.tutorial = app::AutoplayOptions::Tutorial::Skip;
  app::Autoplay autoplay(*app, options, out);
  ASSERT_EQ(autoplay.PlayTutorialDuel(), 0) << out.str() << autoplay.failure();
  EXPECT_TRUE(Printed(out.str(), "Tutorial: Skip")) << out.str();
  EXPECT_TRUE(Printed(out.str(), "Tutorial skipped: the hub \"Initial\" is open")) << out.str();
  EXPECT_TRUE(autoplay.races().empty());
  EXPECT_TRUE(DuelSession::Instance().user()->basictutorialdone());
}

TEST_F(AutoplayTutorialTest, AGameThatStaysFrozenFailsIt) {
  std::ostringstream out;
  app::AutoplayOptions options;
  options.mode = "Server";
  options.patienceSeconds = 3;
  // It never finishes reading: the first balloon keeps the game frozen.
  options.balloonReadSeconds = 1e9;
  app::Autoplay autoplay(*app, options, out);
  EXPECT_EQ(autoplay.PlayTutorialDuel(), 1);
  EXPECT_NE(autoplay.failure().find("the game stayed frozen"), std::string::npos) << autoplay.failure();
}

// A seed run of resources/replays as the backend serves it.
std::shared_ptr<ReplayDto> SeedRun(const std::string& role, const std::string& prefix, const std::string& id) {
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(engine::Paths::ResourceFolder() / "replays" / role)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const std::optional<Replay> named = Replay::FromFileName(name, nullptr);
    if (!named) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    auto dto = std::make_shared<ReplayDto>();
    dto->set_externalid(id);
    dto->set_trackid(named->trackName);
    dto->set_laptime(named->time);
    dto->set_racecompleted(named->time > 0);
    dto->set_data(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    dto->mutable_player()->set_displayname(named->playerName);
    return dto;
  }
  ADD_FAILURE() << "no seed run " << role << "/" << prefix;
  return nullptr;
}

// An opponent run that can't be played (here: its bytes are no run at all) races without the
// opponent's car; the race still ends, the result screen still counts it, and the duel is
// concluded with its result. No backend answers here: the match report goes nowhere.
TEST(AutoplayPreparedDuelTest, ADuelWhoseOpponentRunCannotBePlayedIsStillConcluded) {
  kolvex_test::ScratchFolder data;
  engine::Application app(engine::ApplicationOptions::InFolder(data.path()));
  // The game's scenes for this test only: later tests in the process build their own.
  struct GameScenes {
    GameScenes() { app::RegisterGameScenes(); }
    ~GameScenes() { app::UnregisterGameScenes(); }
  } scenes;
  ApiClient::Settings nowhere;
  nowhere.backendBaseUrl = "http://127.0.0.1:9";
  ApiClient::Configure(nowhere);
  StoredSettings::ResetCache();
  StoredSettings::SetGameMode(kServerMode);
  DuelSession& session = DuelSession::Instance();
  // The player leads race 1, which the opponent chases with the broken run: that race must be
  // counted before the second begins.
  session.playerLeads = true;
  session.ResetDuel();
  OpponentDto opponent;
  opponent.set_playername("Ronja");
  session.opponent = std::make_shared<OpponentDto>(opponent);
  session.SetOpponentLeadReplayDto(SeedRun("lead", "Ronja_001_", "1"));
  std::shared_ptr<ReplayDto> tail = SeedRun("tail", "Ronja_001_", "2");
  ASSERT_TRUE(tail);
  tail->set_data("not a run");
  session.SetOpponentTailReplayDto(tail);
  session.SetPersonalBestReplayDto(SeedRun("lead", "Tavi_001_", "3"));

  engine::LogCapture log;
  std::ostringstream out;
  app::Autoplay autoplay(app, {}, out);
  EXPECT_TRUE(autoplay.PlayPreparedDuel()) << autoplay.failure() << "\n" << out.str();
  EXPECT_TRUE(session.duelResult.has_value());
  // The result screen concludes the duel a few seconds after the second race.
  for (int frame = 0; frame < 600 && !log.Contains("DuelFinished"); ++frame) app.Frame(1.0f / 30.0f);
  int racesShown = 0;
  for (const engine::LogLine& line : log.Lines()) racesShown += line.text == "RaceFinished" ? 1 : 0;
  EXPECT_EQ(racesShown, 2) << log.Text();
  EXPECT_TRUE(log.Contains("DuelFinished"));
  ApiClient::Configure({});
}

// A car wedged against something on the road (here: a block put across it just ahead of the car
// once the race runs) stands still; after `stuckSeconds` of standing the pilot presses the reset
// button as a player would, the car goes back (to the start: no checkpoint passed yet) and, the
// block gone, finishes the race.
TEST(AutoplayPilotTest, AStuckCarIsResetAndDrivesOn) {
  kolvex_test::ScratchFolder data;
  engine::Application app(engine::ApplicationOptions::InFolder(data.path()));
  struct GameScenes {
    GameScenes() { app::RegisterGameScenes(); }
    ~GameScenes() { app::UnregisterGameScenes(); }
  } scenes;
  StoredSettings::ResetCache();
  std::ostringstream out;
  app::AutoplayOptions options;
  options.mode = "Local";
  options.track = "001";
  app::Autoplay autoplay(app, options, out);

  engine::Ref<engine::GameObject> block;
  std::optional<double> blockedAt;
  std::optional<double> resetAt;
  engine::Subscription onReset;
  autoplay.SetFrameStepper([&] {
    const RaceTimer* timer = RaceTimer::Latest();
    Race* race = Race::Latest();
    CarMovement* car = race ? race->car.get() : nullptr;
    if (!blockedAt && car && timer && timer->raceStarted && timer->currentTime > 1) {
      const engine::Transform& at = car->transform();
      // On the ground's layer, as the face of a jump's landing is: the driver's eyes watch only
      // for the track-side obstacles.
      engine::GameObject& wall = engine::GameObject::Create("Block");
      wall.SetLayer(engine::LayerMask::NameToLayer("Ground"));
      wall.transform().SetPositionAndRotation(at.position() + at.forward() * 6.0f, at.rotation());
      wall.AddComponent<engine::BoxCollider>().SetSize({40, 4, 1});
      block = &wall;
      blockedAt = engine::Time::time();
      onReset = car->OnReset.Subscribe([&] {
        if (!resetAt) resetAt = engine::Time::time();
        if (engine::GameObject* b = block.get()) engine::Destroy(*b);
      });
    }
    app.Frame(1.0f / 30.0f);
    return true;
  });
  ASSERT_EQ(autoplay.Run(), 0) << autoplay.failure() << "\n" << out.str();
  ASSERT_TRUE(blockedAt && resetAt) << "the car was never reset\n" << out.str();
  // Driving into the block, standing for the stuck time, then the press (down, up: one frame).
  const float stuck = app::AutoplayPilot(app).stuckSeconds;
  EXPECT_GT(*resetAt - *blockedAt, stuck);
  EXPECT_LT(*resetAt - *blockedAt, stuck + 2.0);
  ASSERT_EQ(autoplay.races().size(), 1u);
  EXPECT_TRUE(autoplay.races()[0].playerFinished) << out.str();
}

// The frame the headless autoplay steps: the game's target frame rate unless a length is given.
TEST(AutoplayFrameTest, FollowsTheTargetFrameRateUnlessAFrameLengthIsGiven) {
  struct Case {
    int targetFrameRate;
    std::optional<float> frameSeconds;
    float expected;
  };
  const Case cases[] = {
      {30, std::nullopt, 1.0f / 30.0f},
      {60, std::nullopt, 1.0f / 60.0f},
      {-1, std::nullopt, 1.0f / 60.0f},  // none asked for yet (before a race scene)
      {0, std::nullopt, 1.0f / 60.0f},
      {30, 0.02f, 0.02f},
  };
  for (const Case& c : cases) {
    engine::Application app;
    engine::Application::SetTargetFrameRate(c.targetFrameRate);
    std::ostringstream out;
    app::AutoplayOptions options;
    options.frameSeconds = c.frameSeconds;
    const app::Autoplay autoplay(app, options, out);
    EXPECT_FLOAT_EQ(autoplay.FrameSeconds(), c.expected) << c.targetFrameRate;
  }
}

// A frame length that would never advance (or run backwards) is refused before any frame.
TEST(AutoplayFrameTest, RefusesAFrameLengthThatIsNotPositive) {
  for (const float seconds : {0.0f, -0.02f, std::nanf("")}) {
    engine::Application app;
    std::ostringstream out;
    app::AutoplayOptions options;
    options.frameSeconds = seconds;
    app::Autoplay autoplay(app, options, out);
    EXPECT_EQ(autoplay.Run(), 1);
    EXPECT_NE(autoplay.failure().find("frame length"), std::string::npos) << autoplay.failure();
    EXPECT_EQ(autoplay.frames(), 0);
    EXPECT_FALSE(autoplay.PlayPreparedDuel());
  }
}

// The duel screen's error overlay: the autoplay presses Retry once, and fails with the overlay's
// text when the opponent is refused again.
class AutoplayRetryTest : public kolvex_test::BackendClientTest {
 protected:
  void SetUp() override {
    BackendClientTest::SetUp();
    app::RegisterGameScenes();
    PointAt(server.baseUrl());
    UserDtoResponse login;
    login.mutable_userdto()->set_username("srv_user");
    login.mutable_userdto()->set_password("srv_pw");
    // Enough for the first tour's entry fee, so the tours screen lets the duel start.
    login.mutable_userdto()->set_money(1000);
    login.mutable_userdto()->add_cardto();
    // Past the tutorial: the start-up scene opens the menu, whose Race opens the tours.
    login.mutable_userdto()->set_basictutorialdone(true);
    server.Always("POST", "user/login", testsupport::Answer::Ok(kolvex_test::Bytes(login)));
    server.Always("PUT", "auth", testsupport::Answer::Ok(kolvex_test::Bytes(login.userdto())));
    server.Always("GET", "v2/race/1", testsupport::Answer::Status(404));
  }
  void TearDown() override {
    app::UnregisterGameScenes();
    BackendClientTest::TearDown();
  }
  testsupport::FaultServer server;
};

// Each try on the error overlay asks for the opponent again; after the last one the autoplay
// gives up with the overlay's text. Returns the frames the autoplay ran.
int ExpectRetriesThenFailure(engine::Application& app, testsupport::FaultServer& server, int retries,
                             double readSeconds = 0.05) {
  std::ostringstream out;
  app::AutoplayOptions options;
  options.mode = "Server";
  options.retries = retries;
  options.errorReadSeconds = readSeconds;
  app::Autoplay autoplay(app, options, out);
  EXPECT_EQ(autoplay.Run(), 1);
  EXPECT_EQ(autoplay.failure(), "the duel screen stopped: No opponent was found (NotFound).") << out.str();
  const std::string shown = "Duel screen: No opponent was found (NotFound). Retry";
  size_t times = 0;
  for (size_t at = out.str().find(shown); at != std::string::npos; at = out.str().find(shown, at + 1)) ++times;
  EXPECT_EQ(times, static_cast<size_t>(retries)) << out.str();
  EXPECT_NE(out.str().find("Autoplay failed: the duel screen stopped"), std::string::npos);
  // One request for the opponent per try (each with the client's own resends), nothing after.
  EXPECT_EQ(server.RequestsTo("GET", "v2/race/1").size(), static_cast<size_t>(retries + 1) * (ApiClient::maxRetries + 1));
  EXPECT_EQ(server.RequestsTo("POST", "race/started").size(), 0u);
  return autoplay.frames();
}

TEST_F(AutoplayRetryTest, PressesRetryOnceThenFails) { ExpectRetriesThenFailure(*app, server, 1); }
TEST_F(AutoplayRetryTest, PressesRetryTwiceThenFails) { ExpectRetriesThenFailure(*app, server, 2); }

// The message is read on the wall clock, however fast headless frames run (a server that is
// coming back takes real time), and the frames are paced while it is read, so that the read
// does not run through minutes of game time.
TEST_F(AutoplayRetryTest, TheMessageIsReadOnTheWallClockWithTheFramesPaced) {
  using Clock = std::chrono::steady_clock;
  // Shared with the server's threads, which outlive this test's body.
  struct Asked {
    std::mutex mutex;
    std::vector<Clock::time_point> times;
  };
  const auto asked = std::make_shared<Asked>();
  server.Handle("GET", "v2/race/1", [asked](const testsupport::RecordedRequest&, int) {
    std::lock_guard lock(asked->mutex);
    asked->times.push_back(Clock::now());
    return testsupport::Answer::Status(404);
  });
  const int frames = ExpectRetriesThenFailure(*app, server, 1, 0.4);
  std::lock_guard lock(asked->mutex);
  const size_t tries = ApiClient::maxRetries + 1;
  ASSERT_EQ(asked->times.size(), 2 * tries);
  EXPECT_GE(asked->times[tries] - asked->times[tries - 1], std::chrono::milliseconds(400));
  // 0.4 s of frames a thirtieth of a second long is a dozen; flat out it was thousands.
  EXPECT_LT(frames, 400);
}

struct CommandRun {
  bool exited = false;
  int status = -1;
  std::string output;
};

// Runs a shell command to its end: whether it exited, its exit status and what it printed.
CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.exited = WIFEXITED(status);
  if (run.exited) run.status = WEXITSTATUS(status);
  return run;
}

// The executable itself: an unreachable backend ends with a clear message and a failure status.
TEST(AutoplayProcessTest, AnUnreachableBackendFailsWithAMessage) {
  kolvex_test::ScratchFolder scratch;
  // Port 9 (discard) has no listener on loopback: every login attempt is refused.
  const std::string command = std::string(KOLVEX_BINARY_DIR "/kolvex") +
                              " --headless --autoplay --backend http://127.0.0.1:9 --data-dir " +
                              (scratch.path() / "data").string() + " 2>&1";
  const auto [exited, status, output] = RunCommand(command);
  ASSERT_TRUE(exited) << output;
  EXPECT_NE(status, 0) << output;
  EXPECT_NE(output.find("did not answer the login"), std::string::npos) << output;
}

// A start without --mode keeps the game mode the player chose in the settings; --mode stores the
// one it names; without a backend the game plays Local.
TEST(AutoplayProcessTest, AStartKeepsTheChosenGameModeUnlessTheCommandLineNamesOne) {
  struct Case {
    const char* what;
    const char* stored;  // nullptr: a new player
    const char* arguments;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"chosen Local, a backend given", "Local", "--backend http://127.0.0.1:9", "Local"},
      {"chosen Server, a backend given", "Server", "--backend http://127.0.0.1:9", "Server"},
      {"a new player, a backend given", nullptr, "--backend http://127.0.0.1:9", "Server"},
      {"chosen Local, --mode Server", "Local", "--backend http://127.0.0.1:9 --mode Server", "Server"},
      {"chosen Server, no backend", "Server", "", "Local"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kolvex_test::ScratchFolder scratch;
    const std::filesystem::path data = scratch.path() / "data";
    std::filesystem::create_directories(data);
    if (c.stored) {
      kolvex_test::WriteText(data / "settings.json",
                             std::string(R"({"values": {"kolvex.Name": {"string": "Tester"}, "game_mode": {"string": ")") +
                                 c.stored + R"("}}, "version": 1})");
    }
    const std::string command = std::string(KOLVEX_BINARY_DIR "/kolvex") + " --headless --frames 3 " +
                                c.arguments + " --data-dir " + data.string() + " 2>&1";
    const auto [exited, status, output] = RunCommand(command);
    ASSERT_TRUE(exited) << output;
    EXPECT_EQ(status, 0) << output;
    const std::string settings = kolvex_test::ReadText(data / "settings.json");
    const nlohmann::json json = nlohmann::json::parse(settings.empty() ? std::string("{}") : settings);
    const std::string mode = json.value("/values/game_mode/string"_json_pointer, std::string("Server"));
    EXPECT_EQ(mode, c.expected) << settings;
  }
}

// The executable on a fresh data folder against the devbackend: it plays from the start-up scene
// to the rewards pages and exits 0.
TEST(AutoplayProcessTest, AFreshFolderPlaysFromTheStartUpSceneToTheRewardsAndExitsZero) {
  kolvex_test::ScratchFolder scratch;
  testsupport::DevbackendProcess::Options options;
  options.db = scratch.path() / "backend.db";
  testsupport::DevbackendProcess server(options);
  const std::string command = std::string(KOLVEX_BINARY_DIR "/kolvex") + " --headless --autoplay --backend " +
                              server.baseUrl() + " --data-dir " + (scratch.path() / "data").string() + " 2>/dev/null";
  const auto [exited, status, output] = RunCommand(command);
  ASSERT_TRUE(exited) << output;
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("Logged in as Autoplay\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Pressed Rewards: the rewards pages are open"), std::string::npos) << output;
}

}  // namespace
}  // namespace kolvex
