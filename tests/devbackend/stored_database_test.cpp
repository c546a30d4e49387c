// A database an earlier build of the server wrote keeps working: its players log in with their
// credentials (usernames are found by their SHA-256, passwords checked against their stored
// hashes), find their records, a duel report taken then is answered as it was, and a seed
// driver keeps the car its name gave it.
//
// tests/fixtures/devbackend/schema1.db was written by the server through its wire API:
//   - seed driver Mika, from one Head run on track 001 (Mika_001_40_00_1735689600000.rep, the
//     body RunBody(40)), account 1, run 1;
//   - Bob ("Bob_fixture-bob", password "fixture-bob"), past the basic tutorial, with a Head run
//     (id 2, 38.5 s) and a Tail run (id 3, unfinished) on 001;
//   - Ann ("Ann_fixture-ann", "fixture-ann"), past the basic tutorial, who won a duel of tour
//     "1" against Bob's two runs (the report below), then bought and selected skin 1 and raised
//     her suspension to level 2;
//   - José ("José_fixture-jose", "fixture-jose"), who logged in and was offered Mika.
// The file is never written: each test works on a copy.

#include <gtest/gtest.h>

#include <fstream>

#include "devbackend_fixture.h"

namespace kolvex_test {
namespace {

using kolvex::UserDto;

const std::filesystem::path kStoredDatabase =
    std::filesystem::path(KOLVEX_TEST_FIXTURES) / "devbackend" / "schema1.db";

class StoredDatabaseTest : public DevbackendTest {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(kStoredDatabase, dbPath());
    std::filesystem::permissions(dbPath(), std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write);
    Start();
  }

  // Ann's report of her duel against Bob, byte for byte as it was sent.
  static kolvex::MatchCompletedDto AnnsReport() {
    kolvex::MatchCompletedDto report;
    report.set_trackid("001_Canyon");
    report.set_playerleadreplaydata(RunBody(37.0f));
    report.set_playerleadtimestamp(1735689800000);
    report.set_playerleadlaptime(37.0f);
    report.set_playertailreplaydata(RunBody(41.0f));
    report.set_playertailtimestamp(1735689800001);
    report.set_playertaillaptime(41.0f);
    report.set_opponentleadreplayid("2");
    report.set_opponenttailreplayid("3");
    report.set_playerwon(true);
    report.set_raceswon(2);
    report.set_timediff(-3.5f);
    report.set_checkpointswon(4);
    report.set_race1start(kolvex::PERFECT_START);
    report.set_race2start(kolvex::GOOD_START);
    return report;
  }
};

TEST_F(StoredDatabaseTest, ThePlayersLogInAndFindTheirRecords) {
  Player ann(port(), "Ann", "fixture-ann");
  const UserDto record = ann.LoginOrFail();
  EXPECT_EQ(record.displayname(), "Ann");
  EXPECT_EQ(record.money(), 160);
  EXPECT_EQ(record.tokens(), 10);
  EXPECT_EQ(record.trophies(), 30);
  EXPECT_EQ(record.mmr(), 1020);
  EXPECT_TRUE(record.basictutorialdone());
  ASSERT_EQ(record.cardto_size(), 1);
  const kolvex::CarDto& car = record.cardto(0);
  EXPECT_EQ(car.suspensionslevel(), 2);
  EXPECT_EQ(car.suspensionsblueprints(), 4);
  EXPECT_EQ(car.enginelevel(), 1);
  EXPECT_EQ(car.selectedskin(), 1);
  ASSERT_GE(car.skins_size(), 2);
  EXPECT_TRUE(car.skins(1).purchased());
  ASSERT_EQ(record.tourprogressdto_size(), 1);
  EXPECT_EQ(record.tourprogressdto(0).trophies(), 30);

  // A name of more than ASCII is found under the same key.
  Player jose(port(), "Jos\xc3\xa9", "fixture-jose");
  EXPECT_EQ(jose.LoginOrFail().money(), 500);

  // The stored password is the one that logs in.
  Player impostor(port(), "Ann", "fixture-other");
  kolvex::UserDto wrong;
  wrong.set_username("Ann_fixture-ann");
  wrong.set_password("fixture-other");
  EXPECT_EQ(impostor.Send("POST", "/user/login", wrong.SerializeAsString(), "Basic ").status, 401);

  // A request with the credential of a player who has not logged in since the start is checked
  // against the file.
  Player bob(port(), "Bob", "fixture-bob");
  const Answer runs = bob.Send(
      "GET", "/replay", {},
      kolvex::devbackend::BasicCredential::Header("Bob_fixture-bob", "fixture-bob"));
  EXPECT_EQ(bob.As<kolvex::ReplayDtoList>(runs).replaydto_size(), 2);
  EXPECT_EQ(bob.Send("GET", "/replay", {},
                     kolvex::devbackend::BasicCredential::Header("Bob_fixture-bob", "fixture-ann"))
                .status,
            401);

  // New players still join beside them.
  auto cleo = NewPlayer("Cleo", "fixture-cleo");
  EXPECT_EQ(cleo->user().money(), 500);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM accounts"), 5);
}

TEST_F(StoredDatabaseTest, AReportTakenBeforeIsAnsweredAsItWasThen) {
  auto ann = NewPlayer("Ann", "fixture-ann");
  const auto rewards =
      ann->As<kolvex::MatchCompletedRewardsDto>(ann->Post("/race/completed", AnnsReport()));
  EXPECT_EQ(rewards.trophies(), 30);
  EXPECT_EQ(rewards.money(), 200);
  EXPECT_EQ(rewards.part(), kolvex::SHOCKS);
  EXPECT_EQ(rewards.blueprints(), 4);
  EXPECT_EQ(rewards.raceswonmoney(), 50);
  EXPECT_EQ(rewards.timediffmoney(), 30);
  EXPECT_EQ(rewards.checkpointswonmoney(), 20);
  EXPECT_EQ(rewards.perfectstartmoney(), 60);
  EXPECT_EQ(rewards.leaderboardposition(), 1);
  EXPECT_EQ(rewards.leaderboardpositionchange(), 1);
  // Nothing is paid twice; the record is today's.
  EXPECT_EQ(rewards.user().money(), 160);
  EXPECT_EQ(rewards.user().trophies(), 30);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM runs WHERE account_id = 3"), 2);
}

TEST_F(StoredDatabaseTest, ASeedDriverKeepsTheCarItsNameGave) {
  auto jose = NewPlayer("Jos\xc3\xa9", "fixture-jose");
  const auto stored = jose->As<kolvex::OpponentDto>(jose->Get("/v2/race/1?opponentId=1"));
  EXPECT_EQ(stored.playername(), "Mika");
  EXPECT_EQ(stored.car().suspensionslevel(), 4);
  EXPECT_EQ(stored.car().enginelevel(), 1);
  EXPECT_EQ(stored.car().gearboxlevel(), 6);
  EXPECT_EQ(stored.car().selectedskin(), 2);

  // The same driver imported into a new file today gets the same car.
  ScratchFolder seeds;
  std::filesystem::create_directories(seeds / "lead");
  std::ofstream(seeds / "lead" / "Mika_001_40_00_1735689600000.rep", std::ios::binary)
      << RunBody(40.0f);
  testsupport::DevbackendProcess::Options options;
  options.db = folder_ / "fresh.db";
  options.seedReplays = seeds.path();
  testsupport::DevbackendProcess fresh(options);
  kolvex::OpponentDto seeded;
  {
    Player ann(fresh.port(), "Ann", "fixture-ann");
    ann.LoginOrFail();
    seeded = ann.As<kolvex::OpponentDto>(ann.Get("/v2/race/1?opponentId=1"));
  }
  EXPECT_EQ(seeded.playername(), "Mika");
  EXPECT_EQ(seeded.car().suspensionslevel(), stored.car().suspensionslevel());
  EXPECT_EQ(seeded.car().enginelevel(), stored.car().enginelevel());
  EXPECT_EQ(seeded.car().gearboxlevel(), stored.car().gearboxlevel());
  EXPECT_EQ(seeded.car().selectedskin(), stored.car().selectedskin());
  EXPECT_EQ(fresh.Stop(), 0);
}

}  // namespace
}  // namespace kolvex_test
