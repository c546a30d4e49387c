// No answer of the devbackend and no line of its log hands one player's username or password
// to anyone: players see each other by display name only.

#include <gtest/gtest.h>

#include "devbackend_fixture.h"

namespace kolvex_test {
namespace {

class PrivacyTest : public DevbackendTest {};

TEST_F(PrivacyTest, AnotherPlayersUsernameAndPasswordNeverReachAnAnswer) {
  // Alice's username holds her device identifier, which is also her password.
  const std::string secret = "alice-device-7f3a9c";
  auto alice = NewPlayer("Alice", secret);
  kolvex::UserDto done;
  done.set_basictutorialdone(true);
  alice->Put("/auth", done);
  auto bob = NewPlayer("Bob", "bob-device");
  bob->Put("/auth", done);

  // Alice races: her runs become opponents and leaderboard rows.
  kolvex::ReplayDto head = RunUpload("001", 38.5f, 100, true);
  kolvex::ReplayDto tail = RunUpload("001", 40.5f, 101, false);
  const auto headStored = alice->As<kolvex::ReplayDto>(alice->Post("/replay", head));
  alice->Post("/replay", tail);
  Sql("UPDATE accounts SET trophies = 50, money_earned = 900 WHERE display_name = 'Alice'");

  // Everything Bob can ask for that may carry Alice.
  std::vector<std::pair<std::string, Answer>> answers;
  const auto opponentAnswer = bob->Get("/v2/race/1");
  answers.emplace_back("opponent", opponentAnswer);
  const auto opponent = bob->As<kolvex::OpponentDto>(opponentAnswer);
  EXPECT_EQ(opponent.playername(), "Alice");
  kolvex::GetReplaysRequestDto download;
  download.add_replayids(opponent.leadreplay());
  download.add_replayids(opponent.tailreplay());
  download.add_replayids(headStored.externalid());
  answers.emplace_back("download", bob->Post("/replay/download", download));
  answers.emplace_back("track replay", bob->Get("/race/replay?time=30&trackId=001&lead=False"));
  for (const bool trophies : {false, true}) {
    kolvex::LeaderboardRequestDto board;
    board.set_pagesize(10);
    board.set_trophies(trophies);
    answers.emplace_back(trophies ? "trophy board" : "money board",
                         bob->Post("/leaderboard/get", board));
  }
  kolvex::LeaderboardRequestDto trackBoard;
  trackBoard.set_pagesize(10);
  trackBoard.set_track("001");
  answers.emplace_back("track board", bob->Post("/leaderboard/get", trackBoard));
  bob->Post("/race/started", [&] {
    kolvex::MatchStartedDto started;
    started.set_tourid("1");
    started.set_opponentleadreplayid(opponent.leadreplay());
    started.set_opponentchasereplayid(opponent.tailreplay());
    return started;
  }());
  kolvex::MatchCompletedDto report;
  report.set_trackid("001");
  report.set_playerleadreplaydata(RunBody(39.0f));
  report.set_playerleadtimestamp(200);
  report.set_playerleadlaptime(39.0f);
  report.set_playertailreplaydata(RunBody(39.5f));
  report.set_playertailtimestamp(201);
  report.set_playertaillaptime(39.5f);
  report.set_opponentleadreplayid(opponent.leadreplay());
  report.set_opponenttailreplayid(opponent.tailreplay());
  answers.emplace_back("rewards", bob->Post("/race/completed", report));

  for (const auto& [what, answer] : answers) {
    EXPECT_EQ(answer.status, 200) << what << ": " << answer.body;
    EXPECT_EQ(answer.body.find(secret), std::string::npos) << what << " carries Alice's secret";
    EXPECT_EQ(answer.body.find("Alice_"), std::string::npos) << what << " carries her username";
  }
  // The boards name Alice by display name, and only Bob's own row by a username: his.
  const auto board = bob->As<kolvex::LeaderboardDto>(answers[3].second);
  bool sawAlice = false;
  bool sawBob = false;
  for (const auto& entry : board.leaderboardentry()) {
    if (entry.displayname() == "Alice") {
      sawAlice = true;
      EXPECT_TRUE(entry.username().empty());
    }
    if (entry.displayname() == "Bob") {
      sawBob = true;
      EXPECT_EQ(entry.username(), bob->username());
    }
  }
  EXPECT_TRUE(sawAlice);
  EXPECT_TRUE(sawBob);

  // Nor does the server's log (written at debug level here) carry a credential.
  alice.reset();
  bob.reset();
  server().Stop();
  const std::string log = ReadText(logPath());
  EXPECT_FALSE(log.empty());
  EXPECT_EQ(log.find(secret), std::string::npos);
  EXPECT_EQ(log.find("bob-device"), std::string::npos);
  EXPECT_EQ(log.find("Basic "), std::string::npos);
}

}  // namespace
}  // namespace kolvex_test
