// A new player's whole first session played headless by the autoplay against the real
// kolvex-devbackend on loopback, pressing only on-screen widgets; then what it left behind is
// checked against what the screens showed: the devbackend's database (the tutorial flag, every
// duel's match with both runs, money, tokens and blueprints, the part's level, the skin owned and
// put on), the data folder (the Local run while it was there, no credential after the log-out),
// and that no other player's user name reached the game's texts or its log.

#include "app/first_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/game_scenes.h"
#include "backend/devbackend_client_test.h"
#include "core/stored_settings.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui/text.h"
#include "race/duel_session.h"
#include "support/database_rows.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

namespace fs = std::filesystem;


// The last match of `pattern` in the output: its groups.
std::smatch Last(const std::string& text, const std::string& pattern) {
  std::smatch last;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) last = *it;
  return last;
}

// The numbers the screens show, without their thousands separators.
std::string Digits(std::string shown) {
  std::erase(shown, ',');
  return shown;
}

std::vector<std::string> RunFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".rep") names.push_back(entry.path().filename().string());
  }
  return names;
}

class FirstSessionTest : public kolvex_test::DevbackendClientTest {
 protected:
  void SetUp() override {
    DevbackendClientTest::SetUp();
    // A new player: no name yet.
    StoredSettings::DeleteKey(keys::kPlayerName);
    app::RegisterGameScenes();
  }
  void TearDown() override {
    app::UnregisterGameScenes();
    DevbackendClientTest::TearDown();
  }

  // Another player with an account of their own (on another device), who then leaves this one
  // to the new player; answers that player's user name.
  std::string RegisterRival() {
    platform::Services::SetCredentials(std::make_shared<platform::FileCredentialStore>(scratch / "rival-credentials"));
    platform::Services::SetDevice(std::make_shared<kolvex_test::FixedDevice>("fedcba9876543210fedcba9876543210"));
    StoredSettings::SetString(keys::kPlayerName, "Rival");
    kolvex_test::Outcome<UserDto> login;
    ApiClient::Login(login.Success(), login.Failure());
    EXPECT_TRUE(PumpUntil([&] { return login.done(); }));
    EXPECT_TRUE(login.value) << login.error.value_or("");
    platform::Services::SetCredentials(credentials);
    platform::Services::SetDevice(device);
    StoredSettings::DeleteKey(keys::kPlayerName);
    StoredSettings::DeleteAuthorization();
    DuelSession::Instance().SetUser(nullptr);
    return login.value ? login.value->username() : std::string();
  }
};

TEST_F(FirstSessionTest, ANewPlayersWholeSessionLeavesWhatTheScreensShowed) {
  const std::string rival = RegisterRival();
  ASSERT_FALSE(rival.empty());
  engine::LogCapture log;
  std::ostringstream out;
  app::AutoplayOptions options;
  // Fixed frames of game time: the test does not depend on the machine's speed.
  options.frameSeconds = 1.0f / 60.0f;
  app::FirstSession session(*app, options, out);

  // What every screen showed, and the Local run file while it is there.
  std::set<std::string> shownTexts;
  session.SetScreenObserver([&shownTexts](const std::string&) {
    for (const engine::Text* text : engine::FindObjectsOfType<engine::Text>()) shownTexts.insert(text->plainText());
  });
  std::vector<std::string> runFilesAfterLocalRace;
  std::vector<std::string> stepsDone;
  session.SetStepObserver([&](const std::string& step) {
    stepsDone.push_back(step);
    if (step == "local race") runFilesAfterLocalRace = RunFiles(scratch.path());
  });

  ASSERT_EQ(session.Run(), 0) << out.str();
  const std::string text = out.str();
  ASSERT_EQ(stepsDone.size(), app::FirstSession::Steps().size());

  // Every screen on the way was reached.
  for (const char* screen :
       {"Initial", "051_TrainingGround", "DuelResults", "Rewards", "MainMenu", "DailyReward", "Tournaments", "Duel",
        "Shop", "Upgrade", "Customize", "LeaderBoard", "Settings", "TrackSelect", "ReplayHistory"}) {
    EXPECT_NE(text.find(std::string("Screen: ") + screen), std::string::npos) << screen << "\n" << text;
  }

  const std::smatch login = Last(text, "Logged in as (\\S+)");
  ASSERT_FALSE(login.empty()) << text;
  EXPECT_EQ(login[1], "Autoplay");

  const kolvex_test::DatabaseFile db(scratch / "backend.db");
  const std::vector<std::string> account = db.Row(
      "SELECT id, basic_tutorial_done, money, tokens FROM accounts WHERE display_name = 'Autoplay'");
  ASSERT_EQ(account.size(), 4u);
  const std::string id = account[0];
  EXPECT_EQ(account[1], "1") << "the tutorial is done";

  // Money and tokens: as the main menu showed them last, and the tokens as the shop left them.
  const std::smatch menu = Last(text, "Screen: MainMenu \\(money ([0-9,]+), tokens ([0-9,]+), trophies");
  ASSERT_FALSE(menu.empty()) << text;
  EXPECT_EQ(account[2], Digits(menu[1]));
  EXPECT_EQ(account[3], Digits(menu[2]));
  const std::smatch shop = Last(text, "in the store; the shop shows money ([0-9,]+), tokens ([0-9,]+)");
  ASSERT_FALSE(shop.empty()) << text;
  EXPECT_EQ(account[3], Digits(shop[2]));
  // One token pack bought in the store and credited once.
  EXPECT_EQ(db.Row("SELECT COUNT(*) FROM token_purchases WHERE account_id = " + id), std::vector<std::string>{"1"});

  // The duels: the tutorial, the tour's and, when the opponent asked, the rematch; each completed
  // with both of the player's runs stored.
  const bool rematch = text.find("Screen: Duel (rematch)") != std::string::npos;
  const auto matches = db.Rows(
      "SELECT tutorial, lead_timestamp, tail_timestamp, rewards IS NOT NULL FROM matches WHERE account_id = " + id +
      " AND state = 2 ORDER BY id");
  ASSERT_EQ(matches.size(), rematch ? 3u : 2u) << text;
  EXPECT_EQ(matches[0][0], "1") << "the first duel is the tutorial's";
  for (size_t i = 0; i < matches.size(); ++i) {
    if (i > 0) {
      EXPECT_EQ(matches[i][0], "0");
    }
    EXPECT_EQ(matches[i][3], "1") << "match " << i << " has its rewards";
    for (int side : {1, 2}) {
      EXPECT_EQ(db.Row("SELECT COUNT(*) FROM runs WHERE account_id = " + id + " AND timestamp = " + matches[i][side]),
                std::vector<std::string>{"1"})
          << "match " << i << " run " << side;
    }
  }
  EXPECT_EQ(db.Row("SELECT COUNT(*) FROM runs WHERE account_id = " + id),
            std::vector<std::string>{std::to_string(2 * matches.size())});

  // The part upgraded and every part's blueprints, as the upgrade screen showed them.
  const std::smatch upgrade = Last(text, "Purchase: (Suspension|Engine|Gearbox) level ([0-9]+)");
  ASSERT_FALSE(upgrade.empty()) << text;
  const std::map<std::string, std::string> column = {
      {"Suspension", "suspensions"}, {"Engine", "engine"}, {"Gearbox", "gearbox"}};
  EXPECT_EQ(db.Row("SELECT " + column.at(upgrade[1]) + "_level FROM cars WHERE account_id = " + id),
            std::vector<std::string>{upgrade[2]});
  for (const auto& [part, name] : column) {
    const std::smatch shown = Last(text, "Upgrade: " + part + " level ([0-9]+), blueprints ([0-9]+)/");
    ASSERT_FALSE(shown.empty()) << part << "\n" << text;
    EXPECT_EQ(db.Row("SELECT " + name + "_level, " + name + "_blueprints FROM cars WHERE account_id = " + id),
              (std::vector<std::string>{shown[1], shown[2]}))
        << part;
  }

  // The skin bought is owned and put on.
  ASSERT_NE(text.find("Skin applied: "), std::string::npos) << text;
  const std::vector<std::string> selected = db.Row("SELECT selected_skin FROM cars WHERE account_id = " + id);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_NE(selected[0], "0") << "a bought skin is on";
  EXPECT_EQ(db.Row("SELECT COUNT(*) FROM skins_owned WHERE account_id = " + id + " AND skin_id = " + selected[0]),
            std::vector<std::string>{"1"});

  // The Local run was stored under its time (the log-out deletes the local runs).
  const std::smatch local = Last(text, "Local run saved: ([0-9]+)\\.([0-9]+) s");
  ASSERT_FALSE(local.empty()) << text;
  ASSERT_EQ(runFilesAfterLocalRace.size(), 1u);
  EXPECT_NE(runFilesAfterLocalRace[0].find("_" + local[1].str() + "_" + local[2].str() + "_"), std::string::npos)
      << runFilesAfterLocalRace[0] << " for " << local[0];
  EXPECT_TRUE(RunFiles(scratch.path()).empty()) << "the log-out deleted the local runs";

  // Logged out: no credential anywhere, the name asked for again.
  EXPECT_FALSE(StoredSettings::HasKey(keys::kAuthorization));
  EXPECT_FALSE(StoredSettings::HasKey(keys::kPlayerName));
  EXPECT_FALSE(credentials->Read(keys::kAuthorization).has_value());
  EXPECT_EQ(SettingsFileText().find("authorization"), std::string::npos);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Initial");

  // No other player's user name in what the game showed, printed or logged.
  const std::string logged = log.Text();
  EXPECT_NE(logged.find("Autoplay"), std::string::npos) << "the log was captured";
  EXPECT_EQ(text.find(rival), std::string::npos);
  EXPECT_EQ(logged.find(rival), std::string::npos);
  for (const std::string& shown : shownTexts) EXPECT_EQ(shown.find(rival), std::string::npos) << shown;
}

}  // namespace
}  // namespace kolvex
