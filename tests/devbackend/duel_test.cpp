// Duels through the executable: opponents drawn from stored runs, runs served as the game reads
// them, match start and completion with their fee and rewards, leaderboards.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "devbackend/seed_generator.h"
#include "devbackend_fixture.h"

namespace kolvex_test {
namespace {

using kolvex::OpponentDto;
using kolvex::ReplayDto;
using kolvex::ReplayDtoList;
using kolvex::UserDto;

class DuelTest : public DevbackendTest {
 protected:
  std::unique_ptr<Player> PlayerPastTutorial(const std::string& name, const std::string& device) {
    auto player = NewPlayer(name, device);
    UserDto done;
    done.set_basictutorialdone(true);
    EXPECT_EQ(player->Put("/auth", done).status, 200);
    return player;
  }

  // Stores a Head and a Tail run of the player on a track; answers their ids.
  std::pair<std::string, std::string> Upload(Player& player, const std::string& track,
                                             float headTime, float tailTime, uint64_t timestamp) {
    const auto head =
        player.As<ReplayDto>(player.Post("/replay", RunUpload(track, headTime, timestamp, true)));
    const auto tail = player.As<ReplayDto>(
        player.Post("/replay", RunUpload(track, tailTime, timestamp + 1, false)));
    return {head.externalid(), tail.externalid()};
  }

  ReplayDtoList Download(Player& player, const std::vector<std::string>& ids) {
    kolvex::GetReplaysRequestDto request;
    for (const std::string& id : ids) request.add_replayids(id);
    return player.As<ReplayDtoList>(player.Post("/replay/download", request));
  }

  static kolvex::MatchCompletedDto Report(const OpponentDto& opponent, const std::string& track,
                                          bool won, float timeDiff, uint64_t timestamp) {
    kolvex::MatchCompletedDto report;
    report.set_trackid(track);
    report.set_playerleadreplaydata(RunBody(40.0f));
    report.set_playerleadtimestamp(timestamp);
    report.set_playerleadlaptime(40.0f);
    report.set_playertailreplaydata(RunBody(41.0f));
    report.set_playertailtimestamp(timestamp + 1);
    report.set_playertaillaptime(-41.0f);
    report.set_opponentleadreplayid(opponent.leadreplay());
    report.set_opponenttailreplayid(opponent.tailreplay());
    report.set_playerwon(won);
    report.set_raceswon(won ? 2 : 0);
    report.set_timediff(timeDiff);
    report.set_checkpointswon(4);
    report.set_race1start(kolvex::PERFECT_START);
    report.set_race2start(kolvex::GOOD_START);
    return report;
  }

  static kolvex::MatchStartedDto Start(const OpponentDto& opponent, const std::string& tour) {
    kolvex::MatchStartedDto started;
    started.set_tourid(tour);
    started.set_opponentleadreplayid(opponent.leadreplay());
    started.set_opponentchasereplayid(opponent.tailreplay());
    return started;
  }
};

// A server with the seed runs the generator makes: three drivers on 001, 002, 003 and 051.
class SeededDuelTest : public DuelTest {
 protected:
  static void SetUpTestSuite() {
    seeds_ = new ScratchFolder();
    const auto courses = kolvex::devbackend::SeedGenerator::LoadCourses(*seeds_ / "none");
    kolvex::devbackend::SeedGenerator::WriteAll(seeds_->path(), courses);
  }
  static void TearDownTestSuite() {
    delete seeds_;
    seeds_ = nullptr;
  }
  std::optional<std::filesystem::path> SeedFolder() override { return seeds_->path(); }

  static ScratchFolder* seeds_;
};
ScratchFolder* SeededDuelTest::seeds_ = nullptr;

TEST_F(SeededDuelTest, TheTutorialDuelIsOnTheTutorialTrackAgainstASeedDriver) {
  auto ann = NewPlayer("Ann", "d1");
  const auto opponent = ann->As<OpponentDto>(ann->Get("/v2/race/1"));
  EXPECT_TRUE(std::set<std::string>({"Mika", "Ronja", "Tavi"}).count(opponent.playername()))
      << opponent.playername();
  EXPECT_NE(opponent.leadreplay(), opponent.tailreplay());
  EXPECT_TRUE(opponent.playerbestreplay().empty());
  EXPECT_EQ(opponent.playertrackrecord(), 0.0f);
  EXPECT_TRUE(opponent.has_car());
  EXPECT_GT(opponent.car().performancerating(), 0);
  EXPECT_NE(opponent.userid(), 0);

  // The duel screen downloads the Head run, the Tail run and the player's best (none yet).
  const ReplayDtoList runs =
      Download(*ann, {opponent.leadreplay(), opponent.tailreplay(), opponent.playerbestreplay()});
  ASSERT_EQ(runs.replaydto_size(), 2);
  EXPECT_EQ(runs.replaydto(0).trackid(), "051");
  EXPECT_TRUE(runs.replaydto(0).lead());
  EXPECT_FALSE(runs.replaydto(1).lead());
  EXPECT_EQ(runs.replaydto(0).player().displayname(), opponent.playername());
  EXPECT_TRUE(runs.replaydto(0).racecompleted());
  EXPECT_GT(runs.replaydto(0).data().size(), 1000u);
}

TEST_F(SeededDuelTest, TheEasierRunOfTheTutorialsSecondRaceIsItsTailRun) {
  // The tutorial duel against a seed driver ...
  auto ann = NewPlayer("Ann", "d1");
  const auto opponent = ann->As<OpponentDto>(ann->Get("/v2/race/1"));
  ASSERT_EQ(ann->Post("/race/started", Start(opponent, "1")).status, 200);
  // ... and, stored since, Bob's Tail run on the tutorial track, slower than any seed driver's:
  // the one served to a player who did not finish race 1.
  auto bob = PlayerPastTutorial("Bob", "d2");
  const auto slow = bob->As<ReplayDto>(bob->Post("/replay", RunUpload("051", 90.0f, 7, false)));
  auto carl = PlayerPastTutorial("Carl", "d3");
  const auto other = carl->As<ReplayDto>(carl->Post("/replay", RunUpload("051", 80.0f, 8, false)));

  const auto served =
      ann->As<ReplayDto>(ann->Get("/race/replay?time=-12.5&trackId=051&lead=False"));
  ASSERT_EQ(served.externalid(), slow.externalid());
  ASSERT_NE(served.externalid(), opponent.tailreplay());

  // Race 2 was raced against the served run: the report names it as the Tail run.
  OpponentDto raced = opponent;
  raced.set_tailreplay(other.externalid());
  EXPECT_EQ(ann->Post("/race/completed", Report(raced, "051", false, 3.0f, 100)).status, 400)
      << "a run of another account that was not served";
  raced.set_tailreplay(served.externalid());
  const auto rewards = ann->As<kolvex::MatchCompletedRewardsDto>(
      ann->Post("/race/completed", Report(raced, "051", false, 3.0f, 100)));
  EXPECT_TRUE(rewards.has_user());
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM matches WHERE state = 2"), 1) << "the tutorial match";
  EXPECT_EQ(SqlInt("SELECT tutorial FROM matches WHERE state = 2"), 1);
  EXPECT_EQ(Sql("SELECT opponent_tail_run FROM matches WHERE state = 2"), served.externalid());
  // A resend of the same report answers what the first earned.
  EXPECT_EQ(ann->Post("/race/completed", Report(raced, "051", false, 3.0f, 100)).status, 200);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM matches"), 1);
}

TEST_F(SeededDuelTest, ARunServedOutsideTheTutorialChangesNoDuel) {
  auto ann = PlayerPastTutorial("Ann", "d1");
  OpponentDto opponent;
  for (int i = 0; i < 40; ++i) {
    opponent = ann->As<OpponentDto>(ann->Get("/v2/race/1"));
    if (Download(*ann, {opponent.leadreplay()}).replaydto(0).trackid() == "001") break;
  }
  ASSERT_EQ(Download(*ann, {opponent.leadreplay()}).replaydto(0).trackid(), "001");
  ASSERT_EQ(ann->Post("/race/started", Start(opponent, "1")).status, 200);
  auto bob = PlayerPastTutorial("Bob", "d2");
  const auto slow = bob->As<ReplayDto>(bob->Post("/replay", RunUpload("001", 90.0f, 7, false)));
  const auto served =
      ann->As<ReplayDto>(ann->Get("/race/replay?time=-12.5&trackId=001&lead=False"));
  EXPECT_EQ(served.externalid(), slow.externalid());
  OpponentDto raced = opponent;
  raced.set_tailreplay(served.externalid());
  EXPECT_EQ(ann->Post("/race/completed", Report(raced, "001", false, 3.0f, 100)).status, 400);
  EXPECT_EQ(ann->Post("/race/completed", Report(opponent, "001", false, 3.0f, 100)).status, 200);
}

TEST_F(SeededDuelTest, AfterTheTutorialOpponentsRaceTheToursTracks) {
  auto ann = PlayerPastTutorial("Ann", "d1");
  std::set<std::string> tracks;
  for (int i = 0; i < 12; ++i) {
    const auto opponent = ann->As<OpponentDto>(ann->Get("/v2/race/1"));
    tracks.insert(Download(*ann, {opponent.leadreplay()}).replaydto(0).trackid());
  }
  for (const std::string& track : tracks) {
    EXPECT_TRUE(track == "001" || track == "002" || track == "003") << track;
  }
  // A rematch asks for the same opponent by id.
  const auto first = ann->As<OpponentDto>(ann->Get("/v2/race/1"));
  for (int i = 0; i < 4; ++i) {
    const auto again =
        ann->As<OpponentDto>(ann->Get("/v2/race/1?opponentId=" + std::to_string(first.userid())));
    EXPECT_EQ(again.playername(), first.playername());
    EXPECT_EQ(again.userid(), first.userid());
  }
  EXPECT_EQ(ann->Get("/v2/race/1?opponentId=999999").status, 404);
  EXPECT_EQ(ann->Get("/v2/race/1?opponentId=x").status, 400);
  EXPECT_EQ(ann->Get("/v2/race/9").status, 404);
  EXPECT_EQ(ann->Get("/v2/race/3").status, 403) << "a tour the player has not unlocked";
}

TEST_F(DuelTest, OpponentsAreOtherPlayersWithRuns) {
  auto ann = PlayerPastTutorial("Ann", "d1");
  // Nobody has a run yet.
  EXPECT_EQ(ann->Get("/v2/race/1").status, 404);
  // The player's own runs are never the opponent.
  Upload(*ann, "001", 40.0f, 41.0f, 1000);
  EXPECT_EQ(ann->Get("/v2/race/1").status, 404);
  EXPECT_EQ(ann->Get("/v2/race/1?opponentId=" +
                     std::to_string(SqlInt("SELECT id FROM accounts WHERE display_name = 'Ann'")))
                .status,
            404);
  auto bob = PlayerPastTutorial("Bob", "d2");
  const auto [head, tail] = Upload(*bob, "002", 38.0f, -45.0f, 2000);
  const auto opponent = ann->As<OpponentDto>(ann->Get("/v2/race/1"));
  EXPECT_EQ(opponent.playername(), "Bob");
  EXPECT_EQ(opponent.leadreplay(), head);
  EXPECT_EQ(opponent.tailreplay(), tail);
  // Bob's record carries Ann's best on the track Bob's runs are on: none on 002.
  EXPECT_TRUE(opponent.playerbestreplay().empty());
  // Bob meets Ann on 001, where Bob has no record.
  const auto annForBob = bob->As<OpponentDto>(bob->Get("/v2/race/1"));
  EXPECT_EQ(annForBob.playername(), "Ann");
  EXPECT_TRUE(annForBob.playerbestreplay().empty());
  // Once Ann has a run on 002 her best there comes with the opponent.
  const auto [annHead, annTail] = Upload(*ann, "002", 36.5f, 39.0f, 3000);
  const auto withRecord = ann->As<OpponentDto>(ann->Get("/v2/race/1"));
  EXPECT_EQ(withRecord.playerbestreplay(), annHead);
  EXPECT_FLOAT_EQ(withRecord.playertrackrecord(), 36.5f);
}

TEST_F(DuelTest, RunsAreServedWithCompletionFromTheSignOfTheirTime) {
  auto ann = NewPlayer("Ann", "d1");
  auto bob = NewPlayer("Bob", "d2");
  struct Case {
    float lapTime;
    bool lead;
    bool completed;
  };
  const Case cases[] = {
      {41.2f, true, true}, {-30.5f, false, false}, {52.25f, false, true}, {-0.01f, true, false}};
  uint64_t timestamp = 1735689600000;
  for (const Case& c : cases) {
    kolvex::ReplayDto upload = RunUpload("007", c.lapTime, ++timestamp, c.lead);
    // What the game never sets, the server fills in itself.
    upload.set_racecompleted(!c.completed);
    upload.set_externalid("chosen-by-client");
    upload.mutable_player()->set_displayname("Impostor");
    const auto stored = ann->As<ReplayDto>(ann->Post("/replay", upload));
    const ReplayDtoList served = Download(*bob, {stored.externalid()});
    ASSERT_EQ(served.replaydto_size(), 1);
    const ReplayDto& run = served.replaydto(0);
    SCOPED_TRACE(c.lapTime);
    EXPECT_EQ(run.racecompleted(), c.completed);
    EXPECT_FLOAT_EQ(run.laptime(), c.lapTime);
    EXPECT_EQ(run.lead(), c.lead);
    EXPECT_EQ(run.trackid(), "007");
    EXPECT_EQ(run.timestamp(), timestamp);
    EXPECT_EQ(run.player().displayname(), "Ann");
    EXPECT_EQ(run.externalid(), stored.externalid());
    EXPECT_NE(run.externalid(), "chosen-by-client");
    EXPECT_EQ(run.data(), upload.data());
  }
  // A resend of an upload stores nothing new.
  const auto again =
      ann->As<ReplayDto>(ann->Post("/replay", RunUpload("007", 41.2f, 1735689600001, true)));
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM runs"), 4);
  EXPECT_EQ(again.laptime(), 41.2f);
  // The game sends the part of the track name before its "_".
  EXPECT_EQ(
      ann->As<ReplayDto>(ann->Post("/replay", RunUpload("008_Harbour", 33.0f, 5, true))).trackid(),
      "008");
  // The player's history lists the runs without their bodies, newest first.
  const auto history = ann->As<ReplayDtoList>(ann->Get("/replay"));
  ASSERT_EQ(history.replaydto_size(), 5);
  EXPECT_EQ(history.replaydto(0).trackid(), "008");
  EXPECT_TRUE(history.replaydto(0).data().empty());
  EXPECT_EQ(bob->As<ReplayDtoList>(bob->Get("/replay")).replaydto_size(), 0);
}

TEST_F(DuelTest, RunsThatAreNotRunsAreRefused) {
  auto ann = NewPlayer("Ann", "d1");
  kolvex::ReplayDto upload = RunUpload("001", 40.0f, 1, true);
  const std::pair<std::string, std::function<void(kolvex::ReplayDto&)>> faults[] = {
      {"zero time", [](kolvex::ReplayDto& d) { d.set_laptime(0.0f); }},
      {"NaN time", [](kolvex::ReplayDto& d) { d.set_laptime(std::nanf("")); }},
      {"no body", [](kolvex::ReplayDto& d) { d.clear_data(); }},
      {"cut body", [](kolvex::ReplayDto& d) { d.set_data(d.data().substr(0, 60)); }},
      {"not a body", [](kolvex::ReplayDto& d) { d.set_data(std::string(300, '\x7f')); }},
      {"no track", [](kolvex::ReplayDto& d) { d.clear_trackid(); }},
      {"odd track", [](kolvex::ReplayDto& d) { d.set_trackid("../etc"); }},
      {"late time stamp", [](kolvex::ReplayDto& d) { d.set_timestamp(~uint64_t{0}); }},
  };
  for (const auto& [what, fault] : faults) {
    kolvex::ReplayDto bad = upload;
    fault(bad);
    EXPECT_EQ(ann->Post("/replay", bad).status, 400) << what;
  }
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM runs"), 0);
}

TEST_F(DuelTest, DownloadsAnswerInTheOrderAsked) {
  auto ann = NewPlayer("Ann", "d1");
  auto bob = NewPlayer("Bob", "d2");
  const auto [a, b] = Upload(*ann, "001", 40.0f, 41.0f, 100);
  const auto [c, unused] = Upload(*ann, "001", 42.0f, 43.0f, 200);
  const ReplayDtoList list = Download(*bob, {c, a, b});
  ASSERT_EQ(list.replaydto_size(), 3);
  EXPECT_EQ(list.replaydto(0).externalid(), c);
  EXPECT_EQ(list.replaydto(1).externalid(), a);
  EXPECT_EQ(list.replaydto(2).externalid(), b);
  EXPECT_FLOAT_EQ(list.replaydto(0).laptime(), 42.0f);
  // The list ends where an id is empty or unknown, so no run takes another's place.
  const ReplayDtoList two = Download(*bob, {a, b, ""});
  ASSERT_EQ(two.replaydto_size(), 2);
  EXPECT_EQ(two.replaydto(1).externalid(), b);
  const ReplayDtoList one = Download(*bob, {a, "424242", b});
  ASSERT_EQ(one.replaydto_size(), 1);
  EXPECT_EQ(one.replaydto(0).externalid(), a);
  // The same id twice is two entries.
  EXPECT_EQ(Download(*bob, {a, a}).replaydto_size(), 2);

  kolvex::GetReplaysRequestDto request;
  request.add_replayids("424242");
  EXPECT_EQ(bob->Post("/replay/download", request).status, 404);
  request.Clear();
  EXPECT_EQ(bob->Post("/replay/download", request).status, 400);
  for (int i = 0; i < 11; ++i) request.add_replayids(a);
  EXPECT_EQ(bob->Post("/replay/download", request).status, 400);
}

TEST_F(DuelTest, TheTrackReplayIsAnotherPlayersRunThePlayerCanBeat) {
  auto ann = NewPlayer("Ann", "d1");
  auto bob = NewPlayer("Bob", "d2");
  // Bob's Tail runs of 40, 45 and 50 s, a Head run of 46 s and an unfinished one.
  bob->Post("/replay", RunUpload("005", 40.0f, 1, false));
  bob->Post("/replay", RunUpload("005", 45.0f, 2, false));
  bob->Post("/replay", RunUpload("005", 50.0f, 3, false));
  bob->Post("/replay", RunUpload("005", 46.0f, 4, true));
  bob->Post("/replay", RunUpload("005", -20.0f, 5, false));
  ann->Post("/replay", RunUpload("005", 43.0f, 6, false));  // the asker's own never comes back
  auto ask = [&](const std::string& time) {
    return ann->Get("/race/replay?time=" + time + "&trackId=005&lead=False");
  };
  const std::pair<std::string, float> cases[] = {
      {"42", 45.0f},  // the fastest that is slower than the player
      {"41.25", 45.0f}, {"39.5", 40.0f}, {"60", 50.0f},  // nobody is slower: the slowest
      {"-20.5", 50.0f},                                  // the player did not finish: the slowest
  };
  for (const auto& [time, expected] : cases) {
    const auto replay = ann->As<ReplayDto>(ask(time));
    EXPECT_FLOAT_EQ(replay.laptime(), expected) << time;
    EXPECT_FALSE(replay.lead()) << time;
    EXPECT_EQ(replay.player().displayname(), "Bob");
    EXPECT_FALSE(replay.data().empty());
  }
  // No run on the track: an empty answer, which the game reads as no replay.
  const Answer none = ann->Get("/race/replay?time=42&trackId=006&lead=False");
  EXPECT_EQ(none.status, 200);
  EXPECT_TRUE(none.body.empty());
  for (const char* bad :
       {"/race/replay?time=41,25&trackId=005&lead=False", "/race/replay?time=42&trackId=005",
        "/race/replay?trackId=005&lead=False", "/race/replay?time=42&trackId=5_x&lead=False",
        "/race/replay?time=42&trackId=005&lead=maybe"}) {
    EXPECT_EQ(ann->Get(bad).status, 400) << bad;
  }
}

TEST_F(DuelTest, ADuelPaysItsFeeOnceAndItsRewardsOnce) {
  auto ann = PlayerPastTutorial("Ann", "d1");
  auto bob = NewPlayer("Bob", "d2");
  Upload(*bob, "002", 38.0f, 39.0f, 10);
  // Bob leads the trophy board until Ann wins.
  Sql("UPDATE accounts SET trophies = 10 WHERE display_name = 'Bob'");
  const auto opponent = ann->As<OpponentDto>(ann->Get("/v2/race/1"));

  // The duel screen, a rematch countdown and a retry may each report the start.
  EXPECT_EQ(ann->As<UserDto>(ann->Post("/race/started", Start(opponent, "1"))).money(), 400);
  EXPECT_EQ(ann->As<UserDto>(ann->Post("/race/started", Start(opponent, "1"))).money(), 400);

  const auto report = Report(opponent, "002_Bay", true, -3.5f, 1735689600000);
  const auto rewards =
      ann->As<kolvex::MatchCompletedRewardsDto>(ann->Post("/race/completed", report));
  EXPECT_EQ(rewards.money(), 200);                  // the prize: twice the fee
  EXPECT_EQ(rewards.raceswonmoney(), 50);           // 25 a race
  EXPECT_EQ(rewards.timediffmoney(), 30);           // 10 a whole second ahead
  EXPECT_EQ(rewards.checkpointswonmoney(), 20);     // 5 a checkpoint
  EXPECT_EQ(rewards.perfectstartmoney(), 50 + 10);  // a perfect and a good start
  EXPECT_EQ(rewards.trophies(), 30);
  EXPECT_EQ(rewards.blueprints(), 4);
  EXPECT_EQ(rewards.part(), kolvex::SHOCKS);
  EXPECT_EQ(rewards.leaderboardposition(), 1);
  EXPECT_EQ(rewards.leaderboardpositionchange(), 1);
  const UserDto& user = rewards.user();
  EXPECT_EQ(user.username(), ann->username());
  EXPECT_EQ(user.money(), 400 + 360);
  EXPECT_EQ(user.trophies(), 30);
  EXPECT_EQ(user.cardto(0).suspensionsblueprints(), 5 + 4);
  ASSERT_GE(user.tourprogressdto_size(), 1);
  EXPECT_EQ(user.tourprogressdto(0).trophies(), 30);

  // A resend of the report answers the same rewards and pays nothing more.
  const auto resent =
      ann->As<kolvex::MatchCompletedRewardsDto>(ann->Post("/race/completed", report));
  EXPECT_EQ(resent.money(), rewards.money());
  EXPECT_EQ(resent.trophies(), rewards.trophies());
  EXPECT_EQ(resent.user().money(), 760);
  // The player's two runs are stored, the Tail run unfinished.
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM runs WHERE account_id = (SELECT id FROM accounts WHERE "
                   "display_name = 'Ann')"),
            2);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM runs WHERE lap_time < 0"), 1);

  // A lost duel against the same runs costs its fee again and takes trophies.
  const auto rematch =
      ann->As<OpponentDto>(ann->Get("/v2/race/1?opponentId=" + std::to_string(opponent.userid())));
  ASSERT_EQ(rematch.leadreplay(), opponent.leadreplay());
  // A late resend of the first report, with the rematch against the same runs open: still the
  // first duel's answer, and the rematch is left to be played.
  EXPECT_EQ(ann->As<kolvex::MatchCompletedRewardsDto>(ann->Post("/race/completed", report))
                .user()
                .money(),
            760);
  ann->Post("/race/started", Start(rematch, "1"));
  const auto lost = ann->As<kolvex::MatchCompletedRewardsDto>(
      ann->Post("/race/completed", Report(rematch, "002", false, 2.0f, 1735689700000)));
  EXPECT_EQ(lost.money(), 0);
  EXPECT_EQ(lost.trophies(), -10);
  EXPECT_EQ(lost.blueprints(), 0);
  EXPECT_EQ(lost.user().trophies(), 20);
  EXPECT_EQ(lost.user().money(), 760 - 100 + 0 + 0 + 20 + 60);
  // A drawn one gives the fee back.
  const auto third = ann->As<OpponentDto>(ann->Get("/v2/race/1"));
  ann->Post("/race/started", Start(third, "1"));
  const auto draw = ann->As<kolvex::MatchCompletedRewardsDto>(
      ann->Post("/race/completed", Report(third, "002", false, 0.0f, 1735689800000)));
  EXPECT_EQ(draw.money(), 100);
  EXPECT_EQ(draw.trophies(), 0);
}

TEST_F(DuelTest, ReportsThatCannotBeTrueAreRefused) {
  auto ann = PlayerPastTutorial("Ann", "d1");
  auto bob = NewPlayer("Bob", "d2");
  Upload(*bob, "002", 38.0f, 39.0f, 10);
  const auto opponent = ann->As<OpponentDto>(ann->Get("/v2/race/1"));
  const auto good = Report(opponent, "002", true, -1.0f, 5000);
  const std::pair<std::string, std::function<void(kolvex::MatchCompletedDto&)>> faults[] = {
      {"won while behind", [](auto& r) { r.set_timediff(1.5f); }},
      {"three races won", [](auto& r) { r.set_raceswon(3); }},
      {"negative checkpoints", [](auto& r) { r.set_checkpointswon(-1); }},
      {"an unknown start grade",
       [](auto& r) { r.set_race1start(static_cast<kolvex::ReactionTime>(9)); }},
      {"another track", [](auto& r) { r.set_trackid("003"); }},
      {"no Head run", [](auto& r) { r.clear_playerleadreplaydata(); }},
      {"a Tail run with no time", [](auto& r) { r.set_playertaillaptime(0.0f); }},
      {"not a replay id", [](auto& r) { r.set_opponentleadreplayid("abc"); }},
  };
  for (const auto& [what, fault] : faults) {
    auto bad = good;
    fault(bad);
    const Answer answer = ann->Post("/race/completed", bad);
    EXPECT_GE(answer.status, 400) << what;
    EXPECT_LT(answer.status, 500) << what;
  }
  // Runs of nobody.
  auto unknown = good;
  unknown.set_opponentleadreplayid("987654");
  unknown.set_opponenttailreplayid("987655");
  EXPECT_EQ(ann->Post("/race/completed", unknown).status, 404);
  // Nothing was paid or stored by any of them.
  EXPECT_EQ(ann->LoginOrFail().money(), 500);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM runs"), 2);
  // The good one still goes through (its fee is taken at completion, the start never reported).
  EXPECT_EQ(
      ann->As<kolvex::MatchCompletedRewardsDto>(ann->Post("/race/completed", good)).user().money(),
      500 - 100 + 200 + 50 + 10 + 20 + 60);
}

TEST_F(DuelTest, AnEntryFeeThePlayerCannotPayIsRefused) {
  auto ann = PlayerPastTutorial("Ann", "d1");
  auto bob = NewPlayer("Bob", "d2");
  Upload(*bob, "001", 38.0f, 39.0f, 10);
  Sql("UPDATE accounts SET money = 99 WHERE display_name = 'Ann'");
  const auto opponent = ann->As<OpponentDto>(ann->Get("/v2/race/1"));
  EXPECT_EQ(ann->Post("/race/started", Start(opponent, "1")).status, 402);
  EXPECT_EQ(ann->LoginOrFail().money(), 99);
  // The tutorial duel is free.
  auto cara = NewPlayer("Cara", "d3");
  Sql("UPDATE accounts SET money = 0 WHERE display_name = 'Cara'");
  const auto [head, tail] = Upload(*bob, "051", 30.0f, 31.0f, 20);
  const auto tutorial = cara->As<OpponentDto>(cara->Get("/v2/race/1"));
  EXPECT_EQ(tutorial.leadreplay(), head);
  EXPECT_EQ(cara->Post("/race/started", Start(tutorial, "1")).status, 200);
}

TEST_F(DuelTest, LeaderboardsRankPlayersAndShowTheAsker) {
  std::vector<std::unique_ptr<Player>> players;
  for (const char* name : {"P1", "P2", "P3", "P4", "P5"}) {
    players.push_back(NewPlayer(name, std::string("dev-") + name));
  }
  // Trophies and prize money as duels would have left them: P5 first, P1 last.
  for (int i = 0; i < 5; ++i) {
    Sql("UPDATE accounts SET trophies = " + std::to_string(10 * i) + ", money_earned = " +
        std::to_string(1000 * i) + " WHERE display_name = 'P" + std::to_string(i + 1) + "'");
  }
  Player& p1 = *players[0];
  kolvex::LeaderboardRequestDto request;
  request.set_pagesize(2);
  request.set_trophies(true);
  const auto board = p1.As<kolvex::LeaderboardDto>(p1.Post("/leaderboard/get", request));
  ASSERT_EQ(board.leaderboardentry_size(), 4);
  EXPECT_EQ(board.leaderboardentry(0).displayname(), "P5");
  EXPECT_EQ(board.leaderboardentry(0).position(), 1);
  EXPECT_EQ(board.leaderboardentry(0).trophies(), 40);
  EXPECT_TRUE(board.leaderboardentry(0).username().empty());
  EXPECT_EQ(board.leaderboardentry(1).displayname(), "P4");
  // Two rows left out, then the asker's own row, named by the asker's username.
  EXPECT_EQ(board.leaderboardentry(2).displayname(), "SEPARATOR");
  EXPECT_EQ(board.leaderboardentry(2).username(), "SEPARATOR");
  EXPECT_EQ(board.leaderboardentry(2).position(), 2);
  EXPECT_EQ(board.leaderboardentry(3).displayname(), "P1");
  EXPECT_EQ(board.leaderboardentry(3).position(), 5);
  EXPECT_EQ(board.leaderboardentry(3).username(), p1.username());

  // The asker's row right below the page follows it with no separator (no row is left out).
  Player& p3row = *players[2];
  request.set_pagesize(2);
  const auto next = p3row.As<kolvex::LeaderboardDto>(p3row.Post("/leaderboard/get", request));
  ASSERT_EQ(next.leaderboardentry_size(), 3);
  EXPECT_EQ(next.leaderboardentry(2).displayname(), "P3");
  EXPECT_EQ(next.leaderboardentry(2).position(), 3);

  // The money board; the asker on the page gets no separator.
  Player& p5 = *players[4];
  request.set_trophies(false);
  const auto money = p5.As<kolvex::LeaderboardDto>(p5.Post("/leaderboard/get", request));
  ASSERT_EQ(money.leaderboardentry_size(), 2);
  EXPECT_EQ(money.leaderboardentry(0).money(), 4000);
  EXPECT_EQ(money.leaderboardentry(0).username(), p5.username());

  // A track board ranks best finished times, fastest first.
  Player& p2 = *players[1];
  Player& p3 = *players[2];
  p2.Post("/replay", RunUpload("001", 44.0f, 1, true));
  p2.Post("/replay", RunUpload("001", 39.0f, 2, false));
  p3.Post("/replay", RunUpload("001", 41.0f, 3, true));
  p3.Post("/replay", RunUpload("001", -30.0f, 4, true));
  request.set_track("001");
  request.set_pagesize(10);
  const auto track = p3.As<kolvex::LeaderboardDto>(p3.Post("/leaderboard/get", request));
  ASSERT_EQ(track.leaderboardentry_size(), 2);
  EXPECT_EQ(track.leaderboardentry(0).displayname(), "P2");
  EXPECT_FLOAT_EQ(track.leaderboardentry(0).laptime(), 39.0f);
  EXPECT_FLOAT_EQ(track.leaderboardentry(1).laptime(), 41.0f);
  EXPECT_EQ(track.leaderboardentry(1).username(), p3.username());
  // A filter nobody matches.
  request.set_country("Nowhere");
  EXPECT_EQ(
      p3.As<kolvex::LeaderboardDto>(p3.Post("/leaderboard/get", request)).leaderboardentry_size(),
      0);

  request.Clear();
  EXPECT_EQ(p3.Post("/leaderboard/get", request).status, 400) << "no page size";
  request.set_pagesize(5);
  request.set_track("1_x");
  EXPECT_EQ(p3.Post("/leaderboard/get", request).status, 400);

  const auto tracks = p3.As<kolvex::TrackListDto>(p3.Get("/leaderboard/tracks"));
  ASSERT_EQ(tracks.track_size(), 3);
  EXPECT_EQ(tracks.track(0), "001");
  EXPECT_EQ(tracks.track(2), "003");
}

}  // namespace
}  // namespace kolvex_test
