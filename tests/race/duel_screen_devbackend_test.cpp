// The duel screen against the real kolvex-devbackend on loopback, driven through the UI: what
// each side and the track show is what the backend answered, the match start is reported once,
// and a surrender (asked, cancelled, asked again and confirmed) resets the duel, goes to the hub
// and sends nothing more.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "backend/backend_test_support.h"
#include "core/format.h"
#include "core/stored_settings.h"
#include "core/tracks.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui/ui_driver.h"
#include "race/duel_session.h"
#include "race/screens/duel_screen.h"
#include "support/devbackend_process.h"

namespace kolvex {
namespace {

// Starts a new backend process for each test, with its database and log in the scratch directory.
// Requests are counted by reading the log back, so the log file and its level are part of what the
// assertions rest on.
class DuelScreenDevbackendTest : public kolvex_test::BackendClientTest {
 protected:
  void SetUp() override {
    BackendClientTest::SetUp();
    testsupport::DevbackendProcess::Options options;
    options.db = scratch / "backend.db";
    // Every request's line: the test counts what the screen sent.
    options.logLevel = "debug";
    // Answered and AnsweredInAll open this same file by name, so a change here must be made in
    // both of them.
    options.logFile = scratch / "backend.log";
    server = std::make_unique<testsupport::DevbackendProcess>(options);
    // The address is known only once the process object exists, so the client is pointed at it
    // after the start and before any request.
    PointAt(server->baseUrl());
    StoredSettings::SetString(keys::kPlayerName, "Tester");
    RegisterDuelScene();
    // An empty scene stands in for the real one, so that a countdown that runs out has something
    // to load.
    engine::SceneRegistry::Register("scenes/TrackLoading.scene", [](engine::Scene&) {});
    // The scene may already be registered by other code in the same test program. The flag records
    // that this fixture added it, and TearDown then removes just its own registration.
    if (!engine::SceneRegistry::Contains("Initial")) {
      engine::SceneRegistry::Register("scenes/Initial.scene", [](engine::Scene&) {});
      registeredInitial = true;
    }
  }
  // Undoes the registrations of SetUp, including the duel scene that RegisterDuelScene added, so
  // that the next test can register the same names again.
  void TearDown() override {
    if (registeredInitial) engine::SceneRegistry::Unregister("scenes/Initial.scene");
    engine::SceneRegistry::Unregister("scenes/TrackLoading.scene");
    engine::SceneRegistry::Unregister("scenes/Duel.scene");
    BackendClientTest::TearDown();
  }

  // Logs in and marks the tutorial done (so tour 1 is an ordinary duel), as the hub would have.
  void LogIn() {
    kolvex_test::Outcome<UserDto> login;
    ApiClient::Login(login.Success(), login.Failure());
    // done() tells that an answer came, good or bad; the next line tells the two apart and prints
    // the error.
    ASSERT_TRUE(PumpUntil([&] { return login.done(); }));
    ASSERT_TRUE(login.value) << login.error.value_or("");
    UserDto flags;
    flags.set_basictutorialdone(true);
    kolvex_test::Outcome<UserDto> updated;
    ApiClient::UpdateUser(flags, updated.Success(), updated.Failure());
    ASSERT_TRUE(PumpUntil([&] { return updated.done(); }));
    ASSERT_TRUE(updated.value) << updated.error.value_or("");
    DuelSession& session = DuelSession::Instance();
    // The record comes from the answer to the update, not from the login, so the session holds the
    // later state.
    session.SetUser(std::make_shared<UserDto>(*updated.value));
    // The reset has to come before the next line: it sets tourState back to None, and the screen
    // would then not ask for an opponent.
    session.ResetDuel();
    session.tourState = TourSelectionState::TourSelected;
    // This id becomes the last part of the request path, counted below as /v2/race/1.
    session.activeTour.serverId = "1";
  }

  // How many requests of that method and path the server has answered.
  int Answered(const std::string& method, const std::string& path) {
    std::ifstream in(scratch / "backend.log");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The arrow after the path ends the match: "/v2/race/1 -> " is not found in a line for
    // /v2/race/10. A log that cannot be opened reads as empty text and counts as 0.
    const std::string line = method + " " + path + " -> ";
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  }
  // Counts method names followed by a space, wherever they stand in the log. The result is meant
  // to be compared with an earlier one, not read as an exact number of requests.
  int AnsweredInAll() {
    int n = 0;
    for (const char* method : {"GET ", "POST ", "PUT "}) {
      std::ifstream in(scratch / "backend.log");
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (size_t at = text.find(method); at != std::string::npos; at = text.find(method, at + 1)) ++n;
    }
    return n;
  }
  static std::string TextOf(const std::string& path) { return engine::UiDriver::TextOf(path); }
  // Null while no duel screen is loaded, so callers test it before they read a member.
  Duel* duel() { return engine::FindObjectOfType<Duel>(); }

  std::unique_ptr<testsupport::DevbackendProcess> server;
  bool registeredInitial = false;
};

TEST_F(DuelScreenDevbackendTest, ShowsWhatTheBackendAnsweredAndSurrenderSendsNothingMore) {
  LogIn();
  engine::SceneManager::LoadScene("Duel");
  // A running countdown implies that the opponent and the runs have arrived, which the assertions
  // below then read from the session.
  ASSERT_TRUE(PumpUntil([&] { return duel() && duel()->countdownValue > 0; }));

  DuelSession& session = DuelSession::Instance();
  // Keeps the record alive for the whole test, because `own` points into it.
  const std::shared_ptr<const UserDto> user = session.user();
  ASSERT_TRUE(user && session.opponent && session.opponentLeadReplayDto());
  const CarDto* own = DuelSession::SelectedCar(*user);
  ASSERT_TRUE(own);
  // Refers into the session's opponent, which the surrender below clears, so it must not be read
  // after that.
  const OpponentDto& opponent = *session.opponent;
  ASSERT_TRUE(opponent.has_car());
  const Tracks::Track* track = Tracks::Get().Find(session.opponentLeadReplayDto()->trackid());
  ASSERT_NE(track, nullptr);

  // The expected texts are built from the received records, since the opponent and the track are
  // the backend's choice.
  const std::pair<std::string, std::string> texts[] = {
      {"leftNameText", "Tester"},
      {"leftTrophiesText", std::to_string(user->trophies())},
      {"leftPRText", std::to_string(own->performancerating())},
      {"rightNameText", opponent.playername()},
      {"rightTrophiesText", std::to_string(opponent.trophies())},
      {"rightPRText", std::to_string(opponent.car().performancerating())},
      {"trackNameText", track->name},
      {"textAsphalt", Format("Asphalt: {0}%", track->AsphaltPercentage)},
      {"textGravel", Format("Dirt: {0}%", track->DirtPercentage)},
  };
  for (const auto& [path, text] : texts) EXPECT_EQ(TextOf(path), text) << path;
  // rfind with position 0 tests for a prefix; the seconds that follow depend on when the text is
  // read.
  EXPECT_EQ(TextOf("statusText").rfind("RACE STARTING IN... ", 0), 0u) << TextOf("statusText");
  // Two empty strings would have passed the comparison above, so the names must hold something.
  ASSERT_FALSE(opponent.playername().empty());
  ASSERT_FALSE(track->name.empty());

  // The stats view holds the tyres and levels of both cars.
  engine::UiDriver ui(*app);
  ui.Click("statsButton");
  const std::pair<std::string, std::string> parts[] = {
      {"leftTiresText", own->tire()},
      {"rightTiresText", opponent.car().tire()},
      {"leftSuspensionLevelText", Format("LVL. {0}", own->suspensionslevel())},
      {"rightSuspensionLevelText", Format("LVL. {0}", opponent.car().suspensionslevel())},
      {"leftEngineLevelText", Format("LVL. {0}", own->enginelevel())},
      {"rightEngineLevelText", Format("LVL. {0}", opponent.car().enginelevel())},
      {"leftGearboxLevelText", Format("LVL. {0}", own->gearboxlevel())},
      {"rightGearboxLevelText", Format("LVL. {0}", opponent.car().gearboxlevel())},
  };
  for (const auto& [path, text] : parts) EXPECT_EQ(TextOf(path), text) << path;

  // The start was reported once.
  ASSERT_TRUE(PumpUntil([&] { return Answered("POST", "/race/started") >= 1; }));
  EXPECT_EQ(Answered("POST", "/race/started"), 1);
  EXPECT_EQ(Answered("GET", "/v2/race/1"), 1);
  EXPECT_EQ(Answered("POST", "/replay/download"), 1);

  // Surrender: asked, cancelled, asked again and confirmed.
  ui.Click("surrenderButton");
  ui.Click("surrenderOverlay/Cancel");
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Duel");
  // Taken after the cancel, so that a changed id can come only from the confirmed surrender.
  const DuelSession::DuelId before = session.duelId();
  ui.Click("surrenderButton");
  ui.Click("surrenderOverlay/Confirm");
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Initial");
  EXPECT_NE(session.duelId(), before);
  EXPECT_FALSE(session.opponent);
  // The frames pumped after this count give a stray request time to be answered and logged.
  const int sent = AnsweredInAll();
  PumpFrames(100);
  EXPECT_EQ(AnsweredInAll(), sent) << "nothing more was sent";
  EXPECT_EQ(Answered("POST", "/race/started"), 1);
}

}  // namespace
}  // namespace kolvex
