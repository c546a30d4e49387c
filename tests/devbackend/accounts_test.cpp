// Accounts of the devbackend, through the real executable: made at the first login, found at
// the next, guarded by the password, kept across restarts, and never kept in the clear.

#include <gtest/gtest.h>

#include <thread>

#include "devbackend/backend_service.h"
#include "devbackend_fixture.h"

namespace kolvex_test {
namespace {

using kolvex::UserDto;
using kolvex::UserDtoResponse;

class AccountsTest : public DevbackendTest {};

TEST_F(AccountsTest, TheFirstLoginMakesTheAccountAndTheNextFindsIt) {
  Player ann(port(), "Ann", "device-ann");
  const Answer first = ann.Login();
  const auto response = ann.As<UserDtoResponse>(first);
  EXPECT_EQ(response.statuscode(), kolvex::OK);
  const UserDto& user = response.userdto();
  // The game stores its credential from this answer.
  EXPECT_EQ(user.username(), "Ann_device-ann");
  // A new account's password is the device id, and the username joins name and device with an
  // underscore.
  EXPECT_EQ(user.password(), "device-ann");
  EXPECT_EQ(user.displayname(), "Ann");
  EXPECT_EQ(user.money(), 500);
  EXPECT_EQ(user.tokens(), 10);
  EXPECT_EQ(user.trophies(), 0);
  EXPECT_FALSE(user.basictutorialdone());
  EXPECT_EQ(user.selectedcar(), 0);
  ASSERT_EQ(user.cardto_size(), 1);
  const kolvex::CarDto& car = user.cardto(0);
  EXPECT_EQ(car.name(), "Roadster");
  EXPECT_EQ(car.enginelevel(), 1);
  // A new player already holds the five blueprints that the first engine upgrade requires, and 500
  // money against its cost of 100.
  EXPECT_EQ(car.engineblueprints(), 5);
  EXPECT_EQ(car.engineblueprintsrequired(), 5);
  EXPECT_EQ(car.engineupgradecost(), 100);
  EXPECT_GT(car.engineupgradestats().topspeed(), 0.0f);
  EXPECT_EQ(car.performancerating(), 60);
  ASSERT_GE(car.skins_size(), 2);
  // The first skin comes with the car; the second has still to be bought.
  EXPECT_TRUE(car.skins(0).purchased());
  EXPECT_FALSE(car.skins(1).purchased());
  ASSERT_EQ(user.tourprogressdto_size(), 1);
  EXPECT_EQ(user.tourprogressdto(0).tourid(), "1");

  // Spend some tokens, log in again: the same account answers, as it was left.
  kolvex::BuyMoneyDto buy;
  buy.set_packid("1");
  EXPECT_EQ(ann.Post("/shop/buyMoneyWithTokens", buy).status, 200);
  const UserDto again = ann.As<UserDtoResponse>(ann.Login()).userdto();
  // The pack gave 500 money for 5 tokens: 500 became 1000 and 10 became 5. These changed numbers
  // let the later logins tell this account from a new one.
  EXPECT_EQ(again.money(), 1000);
  EXPECT_EQ(again.tokens(), 5);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM accounts"), 1);

  // A player who logs out and back in with the same name and device reaches the same account.
  Player sameDevice(port(), "Ann", "device-ann");
  EXPECT_EQ(sameDevice.LoginOrFail().money(), 1000);
  // Another device is another player.
  Player otherDevice(port(), "Ann", "device-two");
  EXPECT_EQ(otherDevice.LoginOrFail().money(), 500);
}

TEST_F(AccountsTest, AWrongPasswordIsRefusedAndChangesNothing) {
  auto ann = NewPlayer("Ann", "device-ann");
  Player impostor(port(), "Ann", "device-ann");
  UserDto login;
  login.set_displayname("Ann");
  login.set_username(ann->username());
  // Name and username are those of the real account, so the password alone is wrong.
  login.set_password("guessed");
  const Answer refused = impostor.Send("POST", "/user/login", login.SerializeAsString(), "Basic ");
  EXPECT_EQ(refused.status, 401);
  // The device id is both the password and part of the username, so this one search covers an
  // answer that repeats either.
  EXPECT_EQ(refused.body.find("device-ann"), std::string::npos);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM accounts"), 1);
  // The refused attempt must not lock the account or replace its password.
  EXPECT_EQ(ann->Login().status, 200);
}

TEST_F(AccountsTest, ALoginThatIsNotALoginIsA400) {
  Player player(port(), "Ann", "d");
  // Called with "Ann_d", "d" and "Ann" it builds a well-formed login; most cases below spoil one
  // part of that, so a refusal points to that part.
  auto login = [](const std::string& user, const std::string& password, const std::string& name) {
    UserDto dto;
    dto.set_username(user);
    dto.set_password(password);
    dto.set_displayname(name);
    return dto.SerializeAsString();
  };
  // Where a string contains a NUL its length is given explicitly, since a plain C string would end
  // there: with length 3, the password keeps the d, the NUL and the e.
  const std::pair<std::string, std::string> bodies[] = {
      {"empty", ""},
      {"garbage", std::string("\x0f\xff\xff\xff\xff garbage", 14)},
      {"cut short", login("Ann_d", "d", "Ann").substr(0, 5)},
      {"no username", login("", "d", "Ann")},
      {"no password", login("Ann_d", "", "Ann")},
      {"NUL in the password", login("Ann_d", std::string("d\0e", 3), "Ann")},
      {"long username", login(std::string(300, 'u'), "d", "Ann")},
      {"long name", login("Ann_d", "d", std::string(100, 'n'))},
      // protobuf refuses a string field that is not UTF-8 (written by hand: the library will
      // not write it).
      {"bad UTF-8", std::string("\x12\x06"
                                "Ann\xff_d"
                                "\x1a\x01"
                                "d",
                                11)},
  };
  for (const auto& [what, body] : bodies) {
    const Answer answer = player.Send("POST", "/user/login", body, "Basic ");
    EXPECT_EQ(answer.status, 400) << what;
  }
  // Counted after the whole loop, so an account made by one of the refused bodies would show here.
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM accounts"), 0);
  // A body of another declared type.
  httplib::Client raw("127.0.0.1", port());
  // This body is a well-formed login, so the declared type is the sole reason for the refusal.
  EXPECT_EQ(raw.Post("/user/login", login("Ann_d", "d", "Ann"), "application/json")->status, 415);
}

TEST_F(AccountsTest, NamesFromEverywhereLogIn) {
  // UTF-8 throughout: a player named José is José, not "Jos?".
  Player jose(port(), "Jos\xc3\xa9", "device-\xe2\x9c\x93");
  const UserDto user = jose.LoginOrFail();
  EXPECT_EQ(user.displayname(), "Jos\xc3\xa9");
  // The username made from these characters must also work in the credential of a later request,
  // not just in the login body.
  EXPECT_EQ(jose.Get("/shop").status, 200);
  // A player who gave no name gets one.
  Player nameless(port(), "", "device-x");
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix;
  // what follows it is left open.
  EXPECT_EQ(nameless.LoginOrFail().displayname().rfind("Driver ", 0), 0u);
}

TEST_F(AccountsTest, EveryOtherEndpointAnswers401WithoutAValidCredential) {
  auto ann = NewPlayer("Ann", "device-ann");
  const std::pair<std::string, std::string> endpoints[] = {
      {"GET", "/v2/race/1"},
      {"GET", "/race/replay?time=1&trackId=001&lead=False"},
      {"POST", "/replay/download"},
      {"POST", "/replay"},
      {"POST", "/race/started"},
      {"POST", "/race/completed"},
      {"GET", "/replay"},
      {"POST", "/leaderboard/get"},
      {"GET", "/leaderboard/tracks"},
      {"POST", "/auth/addMoney?requestId=0123abcd-ef01-4567-89ab-cdef01234567"},
      {"PUT", "/auth"},
      {"POST", "/auth/claimDailyReward"},
      {"PUT", "/car/buyLevel"},
      {"POST", "/car/Roadster/skin/1/select"},
      {"POST", "/car/Roadster/skin/1/buy"},
      {"GET", "/shop"},
      {"POST", "/shop/buyTokens"},
      {"POST", "/shop/buyMoneyWithTokens"},
  };
  using kolvex::devbackend::Base64Encode;
  // In order: no header, nothing after the scheme, a known user with a wrong password, an unknown
  // user, no colon, text that is not Base64, and the right name and password under the wrong
  // scheme.
  const std::optional<std::string> credentials[] = {
      std::nullopt,
      "Basic ",
      "Basic " + Base64Encode(ann->username() + ":wrong"),
      "Basic " + Base64Encode("Nobody_x:x"),
      "Basic " + Base64Encode(ann->username()),  // no colon
      "Basic not-base64!",
      "Bearer " + Base64Encode(ann->username() + ":" + ann->password()),
  };
  for (const auto& [method, path] : endpoints) {
    for (const auto& credential : credentials) {
      // The body is empty for each request, including those to endpoints that expect one. The
      // answer must still be 401, so a complaint about the body may not come before the check of
      // the credential.
      const Answer answer = ann->Send(method, path, {}, credential);
      EXPECT_EQ(answer.status, 401)
          << method << " " << path << " with " << credential.value_or("no header");
      // HTTP requires this header on a 401; it tells the client which scheme to use.
      EXPECT_TRUE(answer.headers.count("WWW-Authenticate")) << path;
    }
  }
  // The player's own credential opens them (here: the shop).
  EXPECT_EQ(ann->Get("/shop").status, 200);
  // Nothing was bought or spent on the way.
  EXPECT_EQ(ann->LoginOrFail().money(), 500);
}

TEST_F(AccountsTest, PasswordsAndUsernamesAreNotStoredInTheClear) {
  // Two players on one device share the password; their hashes must still differ (salt).
  auto ann = NewPlayer("Ann", "shared-device-secret");
  auto bob = NewPlayer("Bob", "shared-device-secret");
  EXPECT_EQ(bob->Get("/shop").status, 200);
  const std::string annHash =
      Sql("SELECT password_hash FROM accounts WHERE display_name = 'Ann'").value_or("");
  const std::string bobHash =
      Sql("SELECT password_hash FROM accounts WHERE display_name = 'Bob'").value_or("");
  // The text at the start of a crypt hash names its method, and $y$ is yescrypt. The salt is part
  // of the string, which is why equal passwords can give different hashes.
  EXPECT_EQ(annHash.rfind("$y$", 0), 0u) << annHash;
  EXPECT_NE(annHash, bobHash);
  // The row is found through a key derived from the username, so the table needs no column with
  // the username itself. The test derives it with the backend's own function and expects exactly
  // one match.
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM accounts WHERE username_key = '" +
                   kolvex::devbackend::BackendService::UsernameKey(ann->username()) + "'"),
            1);
  // No file of the database holds the password or the usernames (which carry the device id).
  ann.reset();
  bob.reset();
  // Stopped before the files are read, so that they do not change during the search.
  server().Stop();
  // SQLite may keep recent writes in the -wal file beside the database, so searching the main file
  // alone could miss them. The side files may be gone after the stop and are then skipped.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::filesystem::path file = dbPath().string() + suffix;
    if (!std::filesystem::exists(file)) continue;
    const std::string bytes = ReadText(file);
    EXPECT_EQ(bytes.find("shared-device-secret"), std::string::npos) << file;
    // The start of Ann's username. The bare name would be no use here, because display names are
    // stored as they are.
    EXPECT_EQ(bytes.find("Ann_shared"), std::string::npos) << file;
  }
  // Read and write for the owner, nothing for group or others.
  EXPECT_EQ(ModeOf(dbPath()), 0600u);
}

TEST_F(AccountsTest, FirstLoginsOfOneNameAtOnceMakeOneAccount) {
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized: each thread writes to its own element, so no
  // lock is needed, and the join comes before the results are read.
  std::vector<int> statuses(8, 0);
  std::vector<int> money(8, 0);
  for (size_t i = 0; i < statuses.size(); ++i) {
    // The index is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] {
      Player player(port(), "Ann", "device-ann");
      const Answer answer = player.Login();
      statuses[i] = answer.status;
      money[i] = player.user().money();
    });
  }
  for (auto& thread : threads) thread.join();
  for (size_t i = 0; i < statuses.size(); ++i) EXPECT_EQ(statuses[i], 200) << i;
  // Whichever login comes first makes the account, and the other seven must find it and still
  // answer 200. One row in cars shows that the starting car was not handed out twice either.
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM accounts"), 1);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM cars"), 1);
}

TEST_F(AccountsTest, StateOutlivesTheProcess) {
  auto ann = NewPlayer("Ann", "device-ann");
  kolvex::BuyTokensDto buy;
  buy.set_packid("2");
  // The id of the store's transaction. The same message is sent again after the restart, and the
  // server must recognise it by what it kept on disk.
  buy.set_externalpurchaseid("store-1");
  EXPECT_EQ(ann->Post("/shop/buyTokens", buy).status, 200);
  ann.reset();
  EXPECT_EQ(Restart(), 0) << "SIGTERM ends the server cleanly";
  Player again(port(), "Ann", "device-ann");
  // 10 tokens at the start plus 60 from the pack. The repeated purchase below must answer 70
  // again, not 130.
  EXPECT_EQ(again.LoginOrFail().tokens(), 70);
  // The transaction is still known after the restart.
  EXPECT_EQ(again.As<UserDto>(again.Post("/shop/buyTokens", buy)).tokens(), 70);
}

TEST_F(AccountsTest, ADatabaseOfAnotherVersionStopsTheStart) {
  NewPlayer("Ann", "device-ann");
  // The server has to be down before the version is changed, because the check under test happens
  // at the start.
  server().Stop();
  Sql("UPDATE meta SET value = '99' WHERE key = 'schema_version'");
  testsupport::DevbackendProcess::Options options;
  options.db = dbPath();
  options.seedReplays = std::filesystem::path();
  options.logFile = logPath();
  // The constructor throws when the server does not come up. That alone gives no reason, so the
  // log is searched for the version message.
  EXPECT_THROW(testsupport::DevbackendProcess{options}, std::runtime_error);
  EXPECT_NE(ReadText(logPath()).find("schema version"), std::string::npos);
  // The file was not changed.
  EXPECT_EQ(Sql("SELECT value FROM meta WHERE key = 'schema_version'"), "99");
}

TEST(DevbackendCommandTest, OptionsAreChecked) {
  std::string output;
  // Status 2 reports a bad command line; the folder case below expects 1 for a database that
  // cannot be opened.
  EXPECT_EQ(testsupport::DevbackendProcess::Run({"--port", "0"}, &output), 2);
  EXPECT_NE(output.find("--db is required"), std::string::npos) << output;
  // The database is named this time, which leaves the port as the fault: 65535 is the highest
  // there is. Any status but 0 will do.
  EXPECT_NE(testsupport::DevbackendProcess::Run({"--db", "x.db", "--port", "70000"}, &output), 0);
  ScratchFolder folder;
  // A folder where the file should be cannot be opened as a database.
  EXPECT_EQ(testsupport::DevbackendProcess::Run({"--db", folder.path().string()}, &output), 1);
}

TEST(DevbackendCommandTest, TheSeedCommandWritesRunsTheServerImports) {
  ScratchFolder folder;
  std::string output;
  // The tracks folder is never created, so the command must be able to write its runs without any
  // track files and still end with 0.
  ASSERT_EQ(
      testsupport::DevbackendProcess::Run({"seed", "--tracks", (folder / "no-tracks").string(),
                                           "--out", (folder / "seeds").string()},
                                          &output),
      0)
      << output;
  testsupport::DevbackendProcess::Options options;
  options.db = folder / "backend.db";
  options.seedReplays = folder / "seeds";
  { testsupport::DevbackendProcess server(options); }
  // The braces above end the server process as soon as it has started, so the import has to be
  // finished by then, and the database is read with no server running.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder / "backend.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*), SUM(lead), COUNT(DISTINCT track_id) FROM runs", -1,
                     &count, nullptr);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  // 24 runs over 4 tracks are six per track on average, and half of them, 12, have lead set.
  EXPECT_EQ(sqlite3_column_int(count, 0), 24);
  EXPECT_EQ(sqlite3_column_int(count, 1), 12);
  EXPECT_EQ(sqlite3_column_int(count, 2), 4);
  // The statement goes before the connection: sqlite3_close refuses to close while a statement is
  // still open.
  sqlite3_finalize(count);
  sqlite3_close(db);
  // A second start imports nothing twice.
  { testsupport::DevbackendProcess server(options); }
  ASSERT_EQ(sqlite3_open((folder / "backend.db").c_str(), &db), SQLITE_OK);
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM runs", -1, &count, nullptr);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  // The same database and seed folder were used for both starts, so a repeated import would give
  // 48.
  EXPECT_EQ(sqlite3_column_int(count, 0), 24);
  sqlite3_finalize(count);
  sqlite3_close(db);
}

}  // namespace
}  // namespace kolvex_test
