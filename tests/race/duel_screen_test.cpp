// The duel screen's opponent sequence against a scripted backend: the opponent is asked for the
// tour, the match start is reported with its runs, the three runs are downloaded and stored, and
// the countdown then loads the track-loading scene; a failed request shows the error overlay and
// Retry asks again.

#include "race/screens/duel_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend/backend_test_support.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_driver.h"
#include "race/duel_session.h"
#include "support/fault_server.h"
#include "vehicle/presentation/presentation_assets.h"

namespace kolvex {
namespace {

using kolvex_test::BackendClientTest;
using kolvex_test::Bytes;
using kolvex_test::Parse;
using testsupport::Answer;
using testsupport::FaultServer;

OpponentDto Opponent() {
  OpponentDto dto;
  dto.set_playername("Ronja");
  dto.set_leadreplay("11");
  dto.set_tailreplay("12");
  dto.set_playerbestreplay("13");
  dto.set_playertrackrecord(31.5f);
  dto.set_trophies(40);
  dto.mutable_car()->set_performancerating(120);
  return dto;
}

ReplayDto Run(const std::string& id, const std::string& track) {
  ReplayDto dto;
  dto.set_externalid(id);
  dto.set_trackid(track);
  dto.set_laptime(30);
  dto.set_racecompleted(true);
  return dto;
}

ReplayDtoList Runs() {
  ReplayDtoList list;
  *list.add_replaydto() = Run("11", "002");
  *list.add_replaydto() = Run("12", "002");
  *list.add_replaydto() = Run("13", "002");
  return list;
}

class DuelScreenTest : public BackendClientTest {
 protected:
  void SetUp() override {
    BackendClientTest::SetUp();
    PointAt(server.baseUrl());
    RegisterDuelScene();
    engine::SceneRegistry::Register("scenes/TrackLoading.scene", [](engine::Scene&) {});
    DuelSession& session = DuelSession::Instance();
    UserDto user;
    user.set_trophies(25);
    user.add_cardto()->set_performancerating(110);
    session.SetUser(std::make_shared<UserDto>(user));
    session.tourState = TourSelectionState::TourSelected;
    session.activeTour.serverId = "1";
    server.Always("GET", "v2/race/1", Answer::Ok(Bytes(Opponent())));
    server.Always("POST", "race/started", Answer::Ok(Bytes(UserDto())));
    server.Always("POST", "replay/download", Answer::Ok(Bytes(Runs())));
  }

  void TearDown() override {
    engine::SceneRegistry::Unregister("scenes/TrackLoading.scene");
    engine::SceneRegistry::Unregister("scenes/Duel.scene");
    BackendClientTest::TearDown();
  }

  void OpenDuel() {
    engine::SceneManager::LoadScene("Duel");
    app->Frame(0.02f);
  }
  bool InTrackLoading() { return engine::SceneManager::GetActiveScene().name() == "TrackLoading"; }
  bool ErrorShown() { return engine::GameObject::Find("ErrorOverlay") != nullptr; }
  Duel* duel() { return engine::FindObjectOfType<Duel>(); }

  FaultServer server;
};

TEST_F(DuelScreenTest, FetchesTheOpponentReportsTheStartDownloadsTheRunsThenLoadsTheTrack) {
  engine::LogCapture log;
  OpenDuel();
  ASSERT_TRUE(PumpUntil([&] { return InTrackLoading(); })) << log.Text();

  DuelSession& session = DuelSession::Instance();
  ASSERT_TRUE(session.opponent);
  EXPECT_EQ(session.opponent->playername(), "Ronja");
  EXPECT_FLOAT_EQ(session.trackRecord, 31.5f);
  ASSERT_TRUE(session.opponentLeadReplayDto() && session.opponentTailReplayDto() &&
              session.personalBestReplayDto());
  EXPECT_EQ(session.opponentLeadReplayDto()->externalid(), "11");
  EXPECT_EQ(session.opponentTailReplayDto()->externalid(), "12");
  EXPECT_EQ(session.personalBestReplayDto()->externalid(), "13");
  EXPECT_FALSE(session.watchingReplay);

  // The opponent comes first; the start report and the download both follow its answer.
  const std::vector<testsupport::RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/v2/race/1");
  const MatchStartedDto started =
      Parse<MatchStartedDto>(server.RequestsTo("POST", "race/started").at(0).body);
  EXPECT_EQ(started.tourid(), "1");
  EXPECT_EQ(started.opponentleadreplayid(), "11");
  EXPECT_EQ(started.opponentchasereplayid(), "12");
  const GetReplaysRequestDto ids =
      Parse<GetReplaysRequestDto>(server.RequestsTo("POST", "replay/download").at(0).body);
  EXPECT_THAT(ids.replayids(), ::testing::ElementsAre("11", "12", "13"));

  EXPECT_TRUE(log.Contains("Find opponent for tour 1"));
  EXPECT_TRUE(log.Contains("Loaded opponent Ronja"));
}

TEST_F(DuelScreenTest, CountdownTextsRunDownToTheStart) {
  OpenDuel();
  ASSERT_TRUE(PumpUntil([&] { return duel() && duel()->countdownValue > 0; }));
  EXPECT_EQ(engine::UiDriver::TextOf("Status"), "RACE STARTING IN... 3s");
}

TEST_F(DuelScreenTest, TheLayoutsWidgetsShowThePlayersAndTheirButtonsReachTheScreen) {
  OpenDuel();
  ASSERT_TRUE(PumpUntil([&] { return duel() && duel()->countdownValue > 0; }));
  EXPECT_EQ(engine::UiDriver::TextOf("DuelCanvas/LeftTrophies"), "25");
  EXPECT_EQ(engine::UiDriver::TextOf("DuelCanvas/RightName"), "Ronja");
  EXPECT_EQ(engine::UiDriver::TextOf("DuelCanvas/RightPR"), "120");
  EXPECT_EQ(engine::UiDriver::TextOf("DuelCanvas/BottomDuel/Asphalt").rfind("Asphalt: ", 0), 0u);

  engine::UiDriver ui(*app);
  ui.Click("DuelCanvas/Surrender");
  EXPECT_NE(engine::GameObject::Find("SurrenderOverlay"), nullptr);
  ui.Click("SurrenderOverlay/Cancel");
  EXPECT_EQ(engine::GameObject::Find("SurrenderOverlay"), nullptr);
  ui.Click("BottomDuel/Ready");
  EXPECT_TRUE(duel()->readyClicked);
  ui.Click("DuelCanvas/Surrender");
  EXPECT_EQ(engine::GameObject::Find("SurrenderOverlay"), nullptr) << "no surrender once ready";
}

TEST_F(DuelScreenTest, AFailedOpponentRequestShowsTheErrorAndRetryAsksAgain) {
  server.Always("GET", "v2/race/1", Answer::Status(404));
  engine::LogCapture log;
  OpenDuel();
  ASSERT_TRUE(PumpUntil([&] { return ErrorShown(); }));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "Opponent loading failure Failed to fetch opponent NotFound"));
  EXPECT_EQ(server.RequestsTo("POST", "race/started").size(), 0u) << "no opponent, no start";
  EXPECT_EQ(server.RequestsTo("POST", "replay/download").size(), 0u);
  EXPECT_FALSE(DuelSession::Instance().opponent);

  server.Always("GET", "v2/race/1", Answer::Ok(Bytes(Opponent())));
  duel()->OnRetryClicked();
  EXPECT_FALSE(ErrorShown());
  ASSERT_TRUE(PumpUntil([&] { return InTrackLoading(); }));
  EXPECT_EQ(DuelSession::Instance().opponentLeadReplayDto()->externalid(), "11");
}

TEST_F(DuelScreenTest, AFailedDownloadShowsTheErrorAndStaysOnTheScreen) {
  server.Always("POST", "replay/download", Answer::Status(500));
  engine::LogCapture log;
  OpenDuel();
  ASSERT_TRUE(PumpUntil([&] { return ErrorShown(); }));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to load replays InternalServerError"));
  PumpFrames(300);
  EXPECT_FALSE(InTrackLoading()) << "no countdown without the runs";
  EXPECT_EQ(server.RequestsTo("POST", "replay/download").size(), 1u) << "a download is tried once";
}

TEST_F(DuelScreenTest, WithoutAPlayerRecordNothingIsRequested) {
  DuelSession::Instance().SetUser(nullptr);
  engine::LogCapture log;
  OpenDuel();
  PumpFrames(5);
  EXPECT_TRUE(ErrorShown());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "User null?!"));
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(DuelScreenTest, ARematchTakesTheKnownOpponentWithoutAsking) {
  DuelSession& session = DuelSession::Instance();
  session.tourState = TourSelectionState::None;
  session.opponent = std::make_shared<OpponentDto>(Opponent());
  OpenDuel();
  ASSERT_TRUE(PumpUntil([&] { return InTrackLoading(); }));
  EXPECT_EQ(server.RequestsTo("GET", "v2/race/1").size(), 0u);
  EXPECT_EQ(server.RequestsTo("POST", "race/started").size(), 1u);
  EXPECT_EQ(session.opponentTailReplayDto()->externalid(), "12");
}

TEST_F(DuelScreenTest, BothSkinsAreChosenAndLoadedBeforeTheTrack) {
  struct Case {
    const char* what;
    int selectedCar;
    int playerSkin;  // of the car at `selectedCar`, or of car 0 when that is outside
    bool opponentHasCar;
    int opponentSkin;
    int expectedPlayer;
    int expectedOpponent;
    const char* logged;
  };
  for (const Case& c : {Case{"in the catalogue", 1, 2, true, 3, 2, 3, ""},
                        Case{"the same skin on both", 0, 5, true, 5, 5, 5, ""},
                        Case{"a skin id outside the catalogue", 0, 1, true, 99, 1, 0,
                             "Skin 99 of the opponent's car is not in the catalogue"},
                        Case{"a selected car outside the list", 7, 4, true, 2, 4, 2,
                             "Selected car 7 is not among the player's 2 cars: car 0 instead"},
                        Case{"an opponent without a car", 0, 1, false, 0, 1, 0, "The opponent Ronja has no car: skin 0"}}) {
    SCOPED_TRACE(c.what);
    DuelSession& session = DuelSession::Instance();
    session.playerSkin.reset();
    session.opponentSkin.reset();
    session.opponent.reset();
    session.tourState = TourSelectionState::TourSelected;
    UserDto user;
    user.set_selectedcar(c.selectedCar);
    user.add_cardto()->set_selectedskin(c.selectedCar == 1 ? 0 : c.playerSkin);
    user.add_cardto()->set_selectedskin(c.selectedCar == 1 ? c.playerSkin : 0);
    session.SetUser(std::make_shared<UserDto>(user));
    OpponentDto opponent = Opponent();
    if (c.opponentHasCar) {
      opponent.mutable_car()->set_selectedskin(c.opponentSkin);
    } else {
      opponent.clear_car();
    }
    server.Always("GET", "v2/race/1", Answer::Ok(Bytes(opponent)));
    engine::LogCapture log;
    OpenDuel();
    ASSERT_TRUE(PumpUntil([&] { return InTrackLoading(); })) << log.Text();

    const Skins& catalogue = *PresentationAssets::Current().skins;
    ASSERT_EQ(catalogue.skins.size(), 6u);
    EXPECT_EQ(session.playerSkin, catalogue.skins[static_cast<size_t>(c.expectedPlayer)]);
    EXPECT_EQ(session.opponentSkin, catalogue.skins[static_cast<size_t>(c.expectedOpponent)]);
    for (const std::shared_ptr<Skin>& skin : {session.playerSkin, session.opponentSkin}) {
      ASSERT_TRUE(skin);
      EXPECT_FALSE(skin->loading());
      EXPECT_EQ(skin->loadedCount, static_cast<int>(skin->skinComponents.size())) << skin->skinName;
      for (const SkinComponent& comp : skin->skinComponents) EXPECT_TRUE(comp.lowResSkinMaterial) << skin->skinName;
    }
    if (*c.logged) {
      EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, c.logged)) << log.Text();
    }
  }
}

TEST_F(DuelScreenTest, ANewOpponentGivesTheOldSkinBackUnlessThePlayerWearsIt) {
  DuelSession& session = DuelSession::Instance();
  OpenDuel();
  ASSERT_TRUE(PumpUntil([&] { return duel() && duel()->countdownValue > 0; }));
  const Skins& catalogue = *PresentationAssets::Current().skins;
  const std::shared_ptr<Skin> lime = catalogue.skins[2];
  const std::shared_ptr<Skin> carbon = catalogue.skins[3];
  for (const std::shared_ptr<Skin>& skin : {lime, carbon}) skin->LoadMaterials({});
  ASSERT_TRUE(PumpUntil([&] { return !lime->loading() && !carbon->loading(); }));

  // The player wears Lime, and so did the last opponent: a new opponent's skin leaves it on.
  ASSERT_NE(duel(), nullptr);
  session.playerSkin = lime;
  session.opponentSkin = lime;
  duel()->OnOpponentLoaded(Opponent());
  EXPECT_TRUE(lime->skinComponents[0].lowResSkinMaterial) << "still on the player's car";

  // An opponent's own skin is given back.
  session.opponentSkin = carbon;
  duel()->OnOpponentLoaded(Opponent());
  EXPECT_FALSE(carbon->skinComponents[0].lowResSkinMaterial);
  EXPECT_EQ(session.opponentSkin, catalogue.skins[0]);
}

}  // namespace
}  // namespace kolvex
