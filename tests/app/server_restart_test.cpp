// The backend dies mid-duel and comes back: a returning player's game (its own `kolvex` process)
// is on its way to the duel when kolvex-devbackend is killed (SIGKILL, nothing flushed) right
// after it answered the login; the duel screen's request for the opponent finds nobody, the
// error overlay comes up with Retry, and while the player reads it the server is started again on
// the same database and port. Retry goes on: the duel is played to its end. The database still
// holds every answer given before the kill (the account the game came back to, the first run's
// matches and runs) and the new duel once.
//
// (A duel's results may offer a rematch, which opens a match the autoplay leaves
// unplayed; only completed matches are counted.)

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/database_rows.h"
#include "support/devbackend_process.h"
#include "support/game_process.h"
#include "support/scratch_folder.h"

namespace kolvex_test {
namespace {

namespace fs = std::filesystem;
using testsupport::DevbackendProcess;
using testsupport::GameProcess;

constexpr double kBound = 120;  // real seconds any one run may take; a duel takes a few

std::vector<std::string> GameArguments(const std::string& backend, const fs::path& data) {
  return {"--headless", "--autoplay", "--backend", backend, "--data-dir", data.string()};
}

TEST(ServerRestartTest, AServerKilledOnTheWayToTheDuelIsRetriedOnceItIsBack) {
  ScratchFolder folder;
  const fs::path db = folder.path() / "backend.db";
  const fs::path data = folder.path() / "player";
  DevbackendProcess::Options options;
  options.db = db;
  options.logFile = folder.path() / "backend.log";
  auto server = std::make_unique<DevbackendProcess>(options);
  const std::string backend = server->baseUrl();

  // A first run makes the player a returning one: an account, its tutorial duel and a tour duel.
  {
    GameProcess first(GameArguments(backend, data));
    ASSERT_EQ(first.Wait(kBound), 0) << first.output();
  }
  const std::string account = Value(db, "SELECT id FROM accounts WHERE seed = 0");
  ASSERT_FALSE(account.empty());
  // The duels' matches, completed; a rematch the opponent offered may have opened one more, unplayed.
  const std::string completed = "SELECT id, lead_timestamp, tail_timestamp, rewards FROM matches WHERE state = 2 AND account_id = " + account + " ORDER BY id";
  const std::vector<std::vector<std::string>> before = Rows(db, completed);
  ASSERT_EQ(before.size(), 2u);

  // The second: the server dies once it has answered the login.
  GameProcess second(GameArguments(backend, data));
  ASSERT_TRUE(second.WaitForLine("Logged in as", kBound)) << second.output();
  server->Kill();
  ASSERT_TRUE(second.WaitForLine("Duel screen: ", kBound)) << "no error overlay came up\n" << second.output();
  options.port = std::stoi(backend.substr(backend.rfind(':') + 1));
  server = std::make_unique<DevbackendProcess>(options);
  EXPECT_EQ(second.Wait(kBound), 0) << second.output();
  EXPECT_TRUE(second.output().find("Duel won: ") != std::string::npos ||
              second.output().find("Duel lost: ") != std::string::npos ||
              second.output().find("Duel drawn: ") != std::string::npos)
      << second.output();
  EXPECT_NE(second.output().find("Pressed Rewards: the rewards pages are open"), std::string::npos)
      << second.output();
  server->Stop();

  // The same account (the game kept its credential and the server its record), the first run's
  // matches as they were, the new one completed once with its two runs.
  EXPECT_EQ(Value(db, "SELECT COUNT(*) FROM accounts WHERE seed = 0"), "1");
  const std::vector<std::vector<std::string>> after = Rows(db, completed);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(Value(db, "SELECT COUNT(*) FROM runs WHERE account_id = " + account), "6");
}

}  // namespace
}  // namespace kolvex_test
