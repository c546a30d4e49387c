// The race HUD against the real kolvex-devbackend on loopback, pressed through the UI as a
// player does: leaving a Server race (settings, leave page, exit) surrenders once and reports no
// result; a Local run uploaded from the HUD is stored with the player's runs.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/autoplay.h"
#include "app/game_scenes.h"
#include "backend/api_client.h"
#include "backend/devbackend_client_test.h"
#include "core/stored_settings.h"
#include "core/tours.h"
#include "core/tracks.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui/ui_driver.h"
#include "race/duel_session.h"
#include "race/race_timer.h"
#include "race/replay_recorder.h"
#include "race/screens/race_hud.h"
#include "race/track_loading.h"
#include "support/database_rows.h"

namespace kolvex {
namespace {

// How many rows a query over the devbackend's database counts (read through its WAL while it
// runs).
int Count(const std::filesystem::path& db, const std::string& sql) {
  return std::stoi(kolvex_test::DatabaseFile(db).FirstValue(sql).value_or("-1"));
}

class RaceHudDevbackendTest : public kolvex_test::DevbackendClientTest {
 protected:
  void SetUp() override {
    DevbackendClientTest::SetUp();
    app::RegisterGameScenes();
    if (!engine::SceneRegistry::Contains("Initial")) {
      engine::SceneRegistry::Register("scenes/Initial.scene",
                                      [](engine::Scene&) { engine::GameObject::Create("InitialScreen"); });
      registeredInitial_ = true;
    }
  }
  void TearDown() override {
    if (registeredInitial_) engine::SceneRegistry::Unregister("scenes/Initial.scene");
    app::UnregisterGameScenes();
    DuelSession::Instance().activeTour = {};
    DevbackendClientTest::TearDown();
  }

  // Logs in with the basic tutorial done, so the HUD offers its settings.
  void LogIn() {
    kolvex_test::Outcome<UserDto> login;
    ApiClient::Login(login.Success(), login.Failure());
    ASSERT_TRUE(PumpUntil([&] { return login.done(); }));
    ASSERT_TRUE(login.value) << login.error.value_or("");
    UserDto flags;
    flags.set_basictutorialdone(true);
    kolvex_test::Outcome<UserDto> update;
    ApiClient::UpdateUser(flags, update.Success(), update.Failure());
    ASSERT_TRUE(PumpUntil([&] { return update.done(); }));
    ASSERT_TRUE(update.value) << update.error.value_or("");
    DuelSession::Instance().SetUser(std::make_shared<UserDto>(*update.value));
  }

  static RaceUI* Hud() { return engine::FindObjectOfType<RaceUI>(true); }

  bool registeredInitial_ = false;
};

TEST_F(RaceHudDevbackendTest, LeavingAServerRaceSurrendersOnceAndReportsNoResult) {
  StoredSettings::SetGameMode(kServerMode);
  ASSERT_NO_FATAL_FAILURE(LogIn());
  DuelSession& session = DuelSession::Instance();
  session.ResetDuel();
  session.activeTour = *Tours::Get().Find("1");
  session.tourState = TourSelectionState::TourSelected;

  // The duel's start as the duel screen makes it: the opponent, the reported start, the runs.
  kolvex_test::Outcome<OpponentDto> opponent;
  ApiClient::GetOpponent("1", opponent.Success(), opponent.Failure());
  ASSERT_TRUE(PumpUntil([&] { return opponent.done(); }));
  ASSERT_TRUE(opponent.value) << opponent.error.value_or("");
  session.opponent = std::make_shared<const OpponentDto>(*opponent.value);
  MatchStartedDto started;
  started.set_opponentleadreplayid(opponent.value->leadreplay());
  started.set_opponentchasereplayid(opponent.value->tailreplay());
  started.set_tourid("1");
  ApiClient::ReportRaceStarted(started);
  kolvex_test::ReplayOutcome runs;
  ApiClient::DownloadReplays(opponent.value->leadreplay(), opponent.value->tailreplay(),
                             opponent.value->playerbestreplay(), runs.Success(), runs.Failure());
  ASSERT_TRUE(PumpUntil([&] { return runs.done(); }));
  ASSERT_TRUE(runs.value) << runs.error.value_or("");
  const Tracks::Track* track = Tracks::Get().Find(runs.value->trackid());
  ASSERT_TRUE(track);
  TrackLoading::activeTrackSceneNumber = runs.value->trackid();
  engine::SceneManager::LoadScene(track->scene.scenePath);

  // The settings button comes once the race is under way.
  ASSERT_TRUE(PumpUntil([] { return engine::UiDriver::Find("settingsButton") != nullptr; }));
  ASSERT_TRUE(RaceTimer::Latest()->inProgress);
  int surrenders = 0;
  auto subscription = Hud()->OnSurrender.Subscribe([&] { ++surrenders; });
  engine::UiDriver ui(*app, 0.02f);
  ui.Click("settingsButton");
  ui.Click("LeaveMenu");
  ui.Hold(30);
  // What leaving costs in tour "1".
  EXPECT_EQ(engine::UiDriver::TextOf("textMoneyLose"), "100");
  EXPECT_EQ(engine::UiDriver::TextOf("textTrophiesLose"), "10");
  ui.Click("Exit");
  EXPECT_EQ(surrenders, 1);
  ASSERT_TRUE(session.duelResult);
  EXPECT_EQ(session.duelResult->outcome, DuelOutcome::Surrendered);
  EXPECT_FALSE(RaceTimer::Latest()->inProgress);

  // Time for anything that would be sent: the match stays without a result.
  PumpFrames(400);
  EXPECT_EQ(surrenders, 1);
  const std::filesystem::path db = scratch / "backend.db";
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM matches"), 1) << "the start was reported";
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM matches WHERE rewards IS NOT NULL"), 0);
}

TEST_F(RaceHudDevbackendTest, ALocalRunUploadedFromTheHudIsStoredWithThePlayersRuns) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  std::ostringstream out;
  app::AutoplayOptions options;
  options.mode = "Local";
  options.track = "001";
  app::Autoplay autoplay(*app, options, out);
  ASSERT_EQ(autoplay.Run(), 0) << out.str() << autoplay.failure();
  const std::shared_ptr<const Replay> saved = ReplayRecorder::Latest()->savedReplay;
  ASSERT_TRUE(saved);

  ASSERT_TRUE(engine::UiDriver::Find("uploadReplayButton")) << "offered once the run is saved";
  engine::UiDriver ui(*app, 0.02f);
  ui.Click("uploadReplayButton");
  EXPECT_FALSE(engine::UiDriver::Find("uploadReplayButton")) << "one upload per run";

  // The devbackend lists it with the player's runs.
  const std::filesystem::path db = scratch / "backend.db";
  // (The seed players' runs are there from the start: only the player's own count.)
  ASSERT_TRUE(PumpUntil([&] {
    return Count(db, "SELECT COUNT(*) FROM runs r JOIN accounts a ON a.id = r.account_id WHERE a.seed = 0") > 0;
  }));
  kolvex_test::Outcome<ReplayDtoList> listed;
  ApiClient::GetReplays(listed.Success());
  ASSERT_TRUE(PumpUntil([&] { return listed.done(); }));
  ASSERT_TRUE(listed.value);
  ASSERT_EQ(listed.value->replaydto_size(), 1);
  const ReplayDto& stored = listed.value->replaydto(0);
  EXPECT_EQ(stored.trackid(), "001");
  EXPECT_NEAR(stored.laptime(), saved->time, 1e-4f);
  EXPECT_EQ(stored.lead(), StoredSettings::GetLead());
}

}  // namespace
}  // namespace kolvex
