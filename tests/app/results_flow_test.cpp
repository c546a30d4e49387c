// The screens after the races in a whole duel against the real kolvex-devbackend on loopback,
// played by the autoplay from the start-up scene (for a player past the tutorial, so the one duel
// is the tour's): each race's result overlay and the duel results
// show the times the duel was decided by, the match is reported once, the cars stand on their
// podium places, and Rewards opens the rewards pages, which show what the backend answered.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/autoplay.h"
#include "app/game_scenes.h"
#include "backend/devbackend_client_test.h"
#include "core/format.h"
#include "core/gameplay_settings.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui/ui_driver.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/screens/duel_results.h"
#include "race/track_markers.h"
#include "vehicle/car_movement.h"

namespace kolvex {
namespace {

class ResultsFlowTest : public kolvex_test::DevbackendClientTest {
 protected:
  void SetUp() override {
    BackendClientTest::SetUp();
    // The server logs each request it answers.
    testsupport::DevbackendProcess::Options options;
    options.db = scratch / "backend.db";
    options.logLevel = "debug";
    options.logFile = scratch / "backend.log";
    server = std::make_unique<testsupport::DevbackendProcess>(options);
    PointAt(server->baseUrl());
    StoredSettings::SetString(keys::kPlayerName, "Tester");
    app::RegisterGameScenes();
    // A player past the tutorial: the start-up scene opens the menu.
    kolvex_test::Outcome<UserDto> login;
    ApiClient::Login(login.Success(), login.Failure());
    ASSERT_TRUE(PumpUntil([&] { return login.done(); }));
    UserDto flags;
    flags.set_basictutorialdone(true);
    kolvex_test::Outcome<UserDto> done;
    ApiClient::UpdateUser(flags, done.Success(), done.Failure());
    ASSERT_TRUE(PumpUntil([&] { return done.done(); }));
    ASSERT_TRUE(done.value) << done.error.value_or("");
  }
  void TearDown() override {
    app::UnregisterGameScenes();
    DevbackendClientTest::TearDown();
  }
  int RequestsAnswered(const std::string& line) {
    std::ifstream in(scratch / "backend.log");
    int count = 0;
    for (std::string text; std::getline(in, text);) count += text.find(line) != std::string::npos ? 1 : 0;
    return count;
  }
};

std::string Time(float t) { return ToString(t, "##0.00"); }
std::string Difference(float d) { return ToString(d, "+##0.00;-##0.00;0.00"); }

TEST_F(ResultsFlowTest, EachResultScreenShowsTheDuelItsReportGoesOnceAndRewardsOpensThePages) {
  std::ostringstream out;
  app::AutoplayOptions options;
  options.mode = "Server";
  app::Autoplay autoplay(*app, options, out);
  ASSERT_EQ(autoplay.Run(), 0) << out.str() << autoplay.failure();

  const DuelSession& session = DuelSession::Instance();
  ASSERT_TRUE(session.duelResult && session.opponent);
  const DuelResult& r = *session.duelResult;
  const std::string name = session.opponent->playername();
  auto outcome = [&](float player, float opponent) {
    return player == opponent ? std::string("DRAW") : player < opponent ? std::string("YOU WIN") : name + " WINS";
  };
  // What each race's overlay showed, as the autoplay read it off the screen. A run the player did
  // not finish ends at the stoppage time: the overlay shows the race clock then, 5 s behind.
  const std::shared_ptr<const Replay> runs[2] = {session.playerLeadsFirst ? session.playerLeadReplay : session.playerTailReplay,
                                                 session.playerLeadsFirst ? session.playerTailReplay : session.playerLeadReplay};
  const float players[2] = {r.playerTime1, r.playerTime2};
  const float opponents[2] = {r.opponentTime1, r.opponentTime2};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(runs[i]);
    const std::string number = "Race " + std::to_string(i + 1) + " results: ";
    if (runs[i]->finished) {
      const std::string line = number + outcome(players[i], opponents[i]) + ", you " + Time(players[i]) + ", " +
                               name + " " + Time(opponents[i]) + ", difference " + Difference(players[i] - opponents[i]);
      EXPECT_NE(out.str().find(line + "\n"), std::string::npos) << line << "\n" << out.str();
    } else {
      const size_t at = out.str().find(number + name + " WINS, you ");
      ASSERT_NE(at, std::string::npos) << out.str();
      const std::string line = out.str().substr(at, out.str().find('\n', at) - at);
      const std::string end = ", " + name + " " + Time(opponents[i]) + ", difference " +
                              Difference(GameplaySettings::Get().stoppageTime);
      EXPECT_EQ(line.substr(line.size() - std::min(line.size(), end.size())), end) << line;
    }
  }

  // The duel results.
  const std::string banner = r.outcome == DuelOutcome::PlayerWon ? "YOU WIN!"
                             : r.outcome == DuelOutcome::Draw    ? "draw"
                                                                 : name + " wins";
  const std::string duel = "Duel results: " + banner + "; totals: you " + Format("{0:0.00}s", r.PlayerTotalTime()) +
                           ", " + name + " " + Format("{0:0.00}s", r.OpponentTotalTime()) + ", difference " +
                           Format("{0:+#0.00;-#0.00;0.00}s", r.TotalDiff()) + "; race 1: " + Time(r.playerTime1) +
                           " / " + Time(r.opponentTime1) + " (" + Difference(r.Race1Diff()) + "); race 2: " +
                           Time(r.playerTime2) + " / " + Time(r.opponentTime2) + " (" + Difference(r.Race2Diff()) + ")";
  EXPECT_NE(out.str().find(duel + "\n"), std::string::npos) << duel << "\n" << out.str();
  EXPECT_NE(out.str().find("Pressed Rewards: the rewards pages are open"), std::string::npos) << out.str();
  const engine::GameObject* pages = engine::GameObject::Find("RewardsCanvas");
  ASSERT_TRUE(pages);
  EXPECT_EQ(engine::GameObject::Find("DuelResultsCanvas"), nullptr);

  // One report, and the rewards it answered (the pages open at once and wait for them).
  EXPECT_TRUE(PumpUntil([&] { return session.rewards() != nullptr && RequestsAnswered("POST /race/completed -> 200") >= 1; }));
  EXPECT_EQ(RequestsAnswered("POST /race/completed -> 200"), 1);
  EXPECT_EQ(RequestsAnswered("POST /race/started -> 200"), 1);
  ASSERT_TRUE(session.rewards());

  // The cars on their podium places: the winner's and the loser's.
  ASSERT_NE(r.outcome, DuelOutcome::Draw) << "the seed runs never tie to the hundredth";
  const Race* race = Race::Latest();
  ASSERT_TRUE(race && race->car && race->opponentCar);
  const OutroPositionWinner* winner = OutroPositionWinner::Current();
  const OutroPositionLooser* loser = OutroPositionLooser::Current();
  ASSERT_TRUE(winner && loser);
  const bool won = r.outcome == DuelOutcome::PlayerWon;
  const engine::Vector3 player = race->car->transform().position();
  const engine::Vector3 opponent = race->opponentCar->transform().position();
  const engine::Vector3 playerPlace = won ? winner->Position() : loser->Position();
  const engine::Vector3 opponentPlace = won ? loser->Position() : winner->Position();
  // Placed there, then settled onto the ground (a place a little above it lets a car drop and
  // shift on landing), and still from then on.
  auto flat = [](const engine::Vector3& a, const engine::Vector3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); };
  EXPECT_LT(flat(player, playerPlace), 2.0f);
  EXPECT_LT(flat(player, playerPlace), flat(player, opponentPlace));
  EXPECT_LT(flat(opponent, opponentPlace), 2.0f);
  EXPECT_LT(flat(opponent, opponentPlace), flat(opponent, playerPlace));
  for (int frame = 0; frame < 30; ++frame) app->Frame(1.0f / 30);
  EXPECT_EQ(race->car->transform().position(), player);
  EXPECT_EQ(race->opponentCar->transform().position(), opponent);

  // The rewards pages show the answer, page by page; the run's first leave goes to the hub.
  const MatchCompletedRewardsDto& rewards = *session.rewards();
  auto shown = [](const std::string& path) { return engine::UiDriver::TextOf("RewardsCanvas/" + path); };
  const int total = rewards.money() + rewards.raceswonmoney() + rewards.timediffmoney() +
                    rewards.checkpointswonmoney() + rewards.perfectstartmoney();
  EXPECT_EQ(shown("panelMoney/textMoneyTotal"), std::to_string(total));
  EXPECT_EQ(shown("panelMoney/textMoney"), std::to_string(rewards.money()));
  EXPECT_EQ(shown("panelMoney/textMoneyRacesWon"), std::to_string(rewards.raceswonmoney()));
  EXPECT_EQ(shown("panelMoney/textMoneyTimeDiff"), std::to_string(rewards.timediffmoney()));
  EXPECT_EQ(shown("panelMoney/textMoneyCheckpointsWon"), std::to_string(rewards.checkpointswonmoney()));
  EXPECT_EQ(shown("panelMoney/textMoneyPerfectStart"), std::to_string(rewards.perfectstartmoney()));
  EXPECT_EQ(shown("textProgress"), won ? "1/3" : "1/2");
  engine::UiDriver ui(*app, 1.0f / 30);
  ui.Click("RewardsCanvas/buttonNext");
  EXPECT_EQ(shown("panelTrophies/textTrophies"), Format("{0:+#;-#;0}", rewards.trophies()));
  if (won) {
    ui.Click("RewardsCanvas/buttonNext");
    EXPECT_EQ(shown("panelBlueprints/textBlueprints"), "x" + std::to_string(rewards.blueprints()));
  }
  EXPECT_EQ(shown("buttonNext/Text"), "LEAVE");
  const bool firstLeave = DuelSession::firstRewardsLeave;
  DuelSession::firstRewardsLeave = true;
  ui.Click("RewardsCanvas/buttonNext");
  app->Frame(1.0f / 30);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Initial");
  DuelSession::firstRewardsLeave = firstLeave;
}

}  // namespace
}  // namespace kolvex
