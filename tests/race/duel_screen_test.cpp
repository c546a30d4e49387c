// The duel screen against a scripted backend: the opponent is asked for the tour, the match start
// is reported with its runs, the three runs are downloaded and stored, the player's and the
// opponent's sides are filled and drawn, the track is shown and the countdown then loads the
// track-loading scene; a failed request (or an answer the race could not run with) shows the
// error overlay and Retry asks again; surrender leaves for the hub.

#include "race/screens/duel_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "backend/backend_test_support.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_driver.h"
#include "race/duel_session.h"
#include "support/fault_server.h"
#include "vehicle/presentation/car_presentation.h"
#include "vehicle/presentation/car_stand.h"
#include "vehicle/presentation/music_player.h"
#include "vehicle/presentation/presentation_assets.h"

namespace kolvex {
namespace {

using kolvex_test::BackendClientTest;
using kolvex_test::Bytes;
using kolvex_test::Parse;
using testsupport::Answer;
using testsupport::FaultServer;

// The skin defaults to 0, the first entry of the catalogue. The first three arguments are part
// levels in the order suspension, engine, gearbox, and are easy to swap: Car(3, 5, 2, ...) has
// engine level 5.
CarDto Car(int suspension, int engine, int gearbox, int rating, const std::string& tire, int skin = 0) {
  CarDto car;
  car.set_suspensionslevel(suspension);
  car.set_enginelevel(engine);
  car.set_gearboxlevel(gearbox);
  car.set_performancerating(rating);
  car.set_tire(tire);
  car.set_selectedskin(skin);
  return car;
}

// The replay ids 11, 12 and 13 must match those that Runs() gives out, or the downloaded runs
// would not belong to this opponent.
OpponentDto Opponent() {
  OpponentDto dto;
  dto.set_playername("Ronja");
  dto.set_leadreplay("11");
  dto.set_tailreplay("12");
  dto.set_playerbestreplay("13");
  dto.set_playertrackrecord(31.5f);
  dto.set_trophies(40);
  *dto.mutable_car() = Car(3, 5, 2, 120, "Rally");
  return dto;
}

// A completed run with a lap time, so that the id, the track and the number of runs are what the
// tests vary.
ReplayDto Run(const std::string& id, const std::string& track) {
  ReplayDto dto;
  dto.set_externalid(id);
  dto.set_trackid(track);
  dto.set_laptime(30);
  dto.set_racecompleted(true);
  return dto;
}

// Numbers the runs from 11 upwards, in the order lead, tail, personal best. A count of 1 therefore
// gives the lead run alone, and a track such as "999" gives runs on a track the game does not
// know.
ReplayDtoList Runs(const std::string& track = "002", int count = 3) {
  ReplayDtoList list;
  for (int i = 0; i < count; ++i) *list.add_replaydto() = Run(std::to_string(11 + i), track);
  return list;
}

// Differs from the opponent's car in engine level (4 against 5), while suspension and gearbox are
// equal. The comparison of part levels relies on that.
UserDto Player() {
  UserDto user;
  user.set_trophies(25);
  *user.add_cardto() = Car(3, 4, 2, 110, "Street");
  return user;
}

// Seeds the game's random numbers so that the next draw of the countdown is `value`.
void SeedOpponentReady(int value) {
  // Tries the seeds from 0 on in a separate generator, so that the global one is left with its
  // first draw still to come. The range must be the one the screen draws from, and `value` must be
  // one it can give, otherwise the search does not end.
  for (uint64_t seed = 0;; ++seed) {
    engine::Random probe(seed);
    if (probe.Range(2, 8) == value) {
      engine::Random::Global().InitState(seed);
      return;
    }
  }
}

// Looks at the screen after the frame's routines ran and before a requested scene change takes it
// away: the countdown's last step loads the next scene in the frame that shows its text.
class LateProbe : public engine::Component {
 public:
  // An empty function is skipped. The tests' functions capture local variables by reference, so
  // the probe must go away with the duel screen's object before those locals do.
  std::function<void()> look;
  void LateUpdate() override {
    if (look) look();
  }
};

// Gives each test a scripted server on which every request succeeds, and a session that comes from
// a selected tour. Tests replace single answers or session fields before they open the screen. The
// session is one shared instance, so a test that opens the screen several times has to put it back
// itself between rounds.
class DuelScreenTest : public BackendClientTest {
 protected:
  void SetUp() override {
    BackendClientTest::SetUp();
    PointAt(server.baseUrl());
    RegisterDuelScene();
    engine::SceneRegistry::Register("scenes/TrackLoading.scene", [](engine::Scene&) {});
    // The hub, where surrender and a retry without a player record lead.
    if (!engine::SceneRegistry::Contains("Initial")) {
      // Registered only when nothing else has done so; the flag keeps TearDown from removing a
      // registration that is not this fixture's.
      engine::SceneRegistry::Register("scenes/Initial.scene", [](engine::Scene&) {});
      registeredInitial = true;
    }
    StoredSettings::SetString(keys::kPlayerName, "Tester");
    DuelSession& session = DuelSession::Instance();
    session.SetUser(std::make_shared<UserDto>(Player()));
    // TourSelected makes the screen ask the server for an opponent. With None and an opponent
    // already in the session it is a rematch, and no such request is made.
    session.tourState = TourSelectionState::TourSelected;
    session.activeTour.serverId = "1";
    // A later Always for the same method and path takes the place of this one; the failure tests
    // use that to break an answer and then mend it before Retry.
    server.Always("GET", "v2/race/1", Answer::Ok(Bytes(Opponent())));
    server.Always("POST", "race/started", Answer::Ok(Bytes(UserDto())));
    server.Always("POST", "replay/download", Answer::Ok(Bytes(Runs())));
  }

  void TearDown() override {
    if (registeredInitial) engine::SceneRegistry::Unregister("scenes/Initial.scene");
    engine::SceneRegistry::Unregister("scenes/TrackLoading.scene");
    engine::SceneRegistry::Unregister("scenes/Duel.scene");
    BackendClientTest::TearDown();
  }

  // The scene comes in at the end of the first frame and starts in the second.
  void OpenDuel() {
    // LoadScene only requests the change, hence the two frames. The server's answers are handled
    // in later frames, so a test can still change the settings or look at the half-filled screen
    // right after this returns.
    engine::SceneManager::LoadScene("Duel");
    app->Frame(0.02f);
    app->Frame(0.02f);
  }
  std::string ActiveScene() { return engine::SceneManager::GetActiveScene().name(); }
  bool InTrackLoading() { return ActiveScene() == "TrackLoading"; }
  bool ErrorShown() { return engine::GameObject::Find("errorOverlay") != nullptr; }
  // False before the countdown, after it, and when no screen is loaded. A countdown time of 0
  // gives nothing to see here, so such a case has to wait for something else.
  bool CountingDown() { return duel() && duel()->countdownValue > 0; }
  // Looked up anew on each call, because the component goes with its scene; the result is null
  // once the track-loading scene is in.
  Duel* duel() { return engine::FindObjectOfType<Duel>(); }
  static std::string TextOf(const std::string& path) { return engine::UiDriver::TextOf(path); }
  // An object that is switched off is not found, so this tells which of the views and buttons are
  // on.
  static bool Shown(const std::string& path) { return engine::UiDriver::Find(path) != nullptr; }

  FaultServer server;
  bool registeredInitial = false;
};

TEST_F(DuelScreenTest, FetchesTheOpponentReportsTheStartDownloadsTheRunsThenLoadsTheTrack) {
  // Created before the screen opens, so that it also catches what is logged in the first frames.
  engine::LogCapture log;
  OpenDuel();
  ASSERT_TRUE(PumpUntil([&] { return InTrackLoading(); })) << log.Text();

  // The session outlives the duel scene, so what the screen stored can still be read after the
  // scene is gone.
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
  // Three requests in the whole run, with no repeats. Only the first has its position checked; the
  // other two are looked up by path, so either may arrive before the other.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/v2/race/1");
  const MatchStartedDto started =
      Parse<MatchStartedDto>(server.RequestsTo("POST", "race/started").at(0).body);
  EXPECT_EQ(started.tourid(), "1");
  EXPECT_EQ(started.opponentleadreplayid(), "11");
  EXPECT_EQ(started.opponentchasereplayid(), "12");
  const GetReplaysRequestDto ids =
      Parse<GetReplaysRequestDto>(server.RequestsTo("POST", "replay/download").at(0).body);
  // The order is lead, tail, personal best, as in the opponent's record.
  EXPECT_THAT(ids.replayids(), ::testing::ElementsAre("11", "12", "13"));

  EXPECT_TRUE(log.Contains("Find opponent for tour 1"));
  EXPECT_TRUE(log.Contains("Loaded opponent Ronja"));
}

TEST_F(DuelScreenTest, BothSidesShowTheirCarsPartsAndTheTrack) {
  OpenDuel();
  // Before the opponent is known only the player's side is filled.
  EXPECT_EQ(TextOf("leftNameText"), "Tester");
  EXPECT_EQ(TextOf("leftTrophiesText"), "25");
  EXPECT_EQ(TextOf("leftPRText"), "110");
  // Read before any answer was handled: the right side and the track name must be blank rather
  // than show leftover texts.
  EXPECT_EQ(TextOf("rightTrophiesText"), "");
  EXPECT_EQ(TextOf("trackNameText"), "");
  EXPECT_TRUE(Shown("leftCar"));
  EXPECT_FALSE(Shown("rightCar"));
  EXPECT_FALSE(Shown("bottomDuel"));
  ASSERT_NE(duel(), nullptr);
  ASSERT_TRUE(duel()->bgFront);
  // A plain picture fills the background until the track is known. The two could also be equal by
  // both being null, which the next assertion rules out.
  EXPECT_EQ(duel()->bgFront->texture(), duel()->blueBackground);
  ASSERT_TRUE(duel()->blueBackground) << "ui/sprites/blueBackground";

  // Stops in the first frame with a countdown value above 0, which is why the status text below
  // can be compared with its exact first value, 3s.
  ASSERT_TRUE(PumpUntil([&] { return CountingDown(); }));
  EXPECT_EQ(TextOf("rightNameText"), "Ronja");
  EXPECT_EQ(TextOf("rightTrophiesText"), "40");
  EXPECT_EQ(TextOf("rightPRText"), "120");
  EXPECT_EQ(TextOf("trackNameText"), "Harbor");
  EXPECT_EQ(TextOf("textAsphalt"), "Asphalt: 85%");
  EXPECT_EQ(TextOf("textGravel"), "Dirt: 15%");
  // The expected fill is half of the asphalt share: 85 / 100 / 2 = 0.425.
  EXPECT_FLOAT_EQ(duel()->imgAsphalt->fillAmount(), 0.425f);
  EXPECT_EQ(TextOf("statusText"), "RACE STARTING IN... 3s");
  EXPECT_TRUE(Shown("rightCar"));

  // The stats view: tyres and the three part levels of both cars.
  engine::UiDriver ui(*app);
  // The two views exclude each other, and so do their buttons, car pictures and front backgrounds.
  // Each switch is therefore checked from both sides: what came on and what went off.
  ui.Click("statsButton");
  EXPECT_TRUE(Shown("StatsView"));
  EXPECT_FALSE(Shown("TrackView"));
  EXPECT_TRUE(Shown("trackButton")) << "the way back";
  EXPECT_FALSE(Shown("statsButton"));
  EXPECT_TRUE(Shown("leftCarMedium") && Shown("rightCarMedium"));
  EXPECT_FALSE(Shown("leftCar") || Shown("rightCar"));
  EXPECT_TRUE(Shown("bgAndVsBlurredFront"));
  EXPECT_FALSE(Shown("bgAndVsFront"));
  // The values come from Player() and Opponent(): the tyres and the engine levels differ, so texts
  // swapped between the sides would show up there.
  const std::pair<const char*, const char*> texts[] = {
      {"leftTiresText", "Street"},           {"rightTiresText", "Rally"},
      {"leftSuspensionLevelText", "LVL. 3"}, {"rightSuspensionLevelText", "LVL. 3"},
      {"leftEngineLevelText", "LVL. 4"},     {"rightEngineLevelText", "LVL. 5"},
      {"leftGearboxLevelText", "LVL. 2"},    {"rightGearboxLevelText", "LVL. 2"}};
  for (const auto& [path, text] : texts) EXPECT_EQ(TextOf(path), text) << path;

  // Going back must restore the first view and also switch the medium pictures off again.
  ui.Click("trackButton");
  EXPECT_TRUE(Shown("TrackView"));
  EXPECT_FALSE(Shown("StatsView"));
  EXPECT_TRUE(Shown("leftCar") && Shown("rightCar"));
  EXPECT_FALSE(Shown("leftCarMedium") || Shown("rightCarMedium"));
  EXPECT_TRUE(Shown("statsButton"));
}

TEST_F(DuelScreenTest, PartLevelsGiveEachSideItsCardAndTheTextsTheirColour) {
  struct Case {
    const char* what;
    int player, opponent;
    const char* playerCard;
    const char* opponentCard;
    bool neutral;
  };
  // The numbers are engine levels. The higher side gets the green card and the lower one the red:
  // 2 against 5 gives red on the left and green on the right. Equal levels give white cards on
  // both sides.
  const Case cases[] = {{"equal", 4, 4, "CardWhite", "CardWhite", true},
                        {"the opponent higher", 2, 5, "CardRed", "CardGreen", false},
                        {"the player higher", 6, 1, "CardGreen", "CardRed", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DuelSession& session = DuelSession::Instance();
    // Drops the previous round's opponent and sets tourState to None, so the state is set again
    // after it. The active tour's id stays, and the request path remains v2/race/1.
    session.ResetDuel();
    session.tourState = TourSelectionState::TourSelected;
    UserDto user = Player();
    user.mutable_cardto(0)->set_enginelevel(c.player);
    session.SetUser(std::make_shared<UserDto>(user));
    // The answer is replaced before the screen opens, since the opponent is asked for once, at the
    // start.
    OpponentDto opponent = Opponent();
    opponent.mutable_car()->set_enginelevel(c.opponent);
    server.Always("GET", "v2/race/1", Answer::Ok(Bytes(opponent)));
    OpenDuel();
    ASSERT_TRUE(PumpUntil([&] { return CountingDown(); }));
    const Duel& d = *duel();
    EXPECT_EQ(d.player1EngineBackground->sprite()->name, c.playerCard);
    EXPECT_EQ(d.player2EngineBackground->sprite()->name, c.opponentCard);
    // The neutral colour belongs to the white card; on a red or green card both texts are white.
    const engine::Color expected = c.neutral ? d.partLevelNeutralColor : engine::Color::white;
    EXPECT_EQ(d.leftEngineLevelText->color(), expected);
    EXPECT_EQ(d.rightEngineLevelText->color(), expected);
    // The suspension (3 against 3) stays even on both sides.
    EXPECT_EQ(d.player1SuspensionBackground->sprite()->name, "CardWhite");
    EXPECT_EQ(d.player2SuspensionBackground->sprite()->name, "CardWhite");
    // Shows that the parts are compared one by one: the engine's difference does not colour the
    // suspension.
    EXPECT_EQ(d.leftSuspensionLevelText->color(), d.partLevelNeutralColor);
  }
}

TEST_F(DuelScreenTest, EachCarIsASnapshotOfItsStandInItsSkin) {
  DuelSession& session = DuelSession::Instance();
  UserDto user = Player();
  // Skins 2 and 3 differ from each other and from the default 0, so a mix-up of the sides or a
  // fallback would be noticed.
  user.mutable_cardto(0)->set_selectedskin(2);
  session.SetUser(std::make_shared<UserDto>(user));
  OpponentDto opponent = Opponent();
  opponent.mutable_car()->set_selectedskin(3);
  server.Always("GET", "v2/race/1", Answer::Ok(Bytes(opponent)));
  // Set before the screen opens, because the render targets take their size from the laid-out
  // images.
  engine::Screen::SetSize(1920, 1080);
  OpenDuel();
  ASSERT_TRUE(PumpUntil([&] { return CountingDown(); }));
  Duel& d = *duel();

  // The render targets: the large images' pixel size, 32-bit depth, 8-bit colour, anisotropic 2,
  // anti-aliasing 2.
  for (const std::shared_ptr<engine::RenderTexture>& target : {d.leftCarTexture, d.rightCarTexture}) {
    ASSERT_TRUE(target);
    // Both targets are measured against the left image, so the test also requires the two sides to
    // be of equal size. The cast cuts off fractions of a pixel.
    const engine::Rect shown = d.leftCar->rectTransform()->worldRect();
    EXPECT_EQ(target->width(), static_cast<int>(shown.width));
    EXPECT_EQ(target->height(), static_cast<int>(shown.height));
    EXPECT_EQ(target->depth(), 32);
    EXPECT_EQ(target->format(), engine::RenderTextureFormat::ARGB32);
    EXPECT_EQ(target->anisoLevel, 2);
    EXPECT_EQ(target->antiAliasing, 2);
    EXPECT_EQ(target->renderCount(), 1) << "rendered once";
  }
  // Each side's three images show its one snapshot, read back from the target.
  ASSERT_TRUE(d.leftCarSnapshot && d.rightCarSnapshot);
  // Different textures, so that one side's picture cannot end up on the other.
  EXPECT_NE(d.leftCarSnapshot, d.rightCarSnapshot);
  for (engine::RawImage* image : {d.leftCar.get(), d.leftCarMedium.get(), d.leftCarSmall.get()}) {
    EXPECT_EQ(image->texture(), d.leftCarSnapshot);
  }
  for (engine::RawImage* image : {d.rightCar.get(), d.rightCarMedium.get(), d.rightCarSmall.get()}) {
    EXPECT_EQ(image->texture(), d.rightCarSnapshot);
  }
  EXPECT_EQ(d.leftCarSnapshot->width(), d.leftCarTexture->width());
  // The pixels are applied once, after the read-back; the data then holds one entry for each pixel
  // of the target.
  EXPECT_EQ(d.leftCarSnapshot->applyCount(), 1);
  EXPECT_EQ(d.leftCarSnapshot->pixelData().size(),
            static_cast<size_t>(d.leftCarTexture->width() * d.leftCarTexture->height()));

  // The stands wear the sides' skins, and are put away once drawn.
  const Skins& catalogue = *PresentationAssets::Current().skins;
  // The selected skin id is used as an index into the catalogue.
  EXPECT_EQ(session.playerSkin, catalogue.skins[2]);
  EXPECT_EQ(session.opponentSkin, catalogue.skins[3]);
  ASSERT_TRUE(d.carStandLeft && d.carStandRight);
  // The cameras are switched off after the one render, but they keep their targets, as the checks
  // below show.
  EXPECT_FALSE(d.carStandLeft->camera->gameObject().activeSelf());
  EXPECT_FALSE(d.carStandRight->gameObject().activeSelf());
  EXPECT_EQ(d.carStandLeft->camera->targetTexture(), d.leftCarTexture);
  EXPECT_EQ(d.carStandRight->camera->targetTexture(), d.rightCarTexture);
  EXPECT_EQ(engine::RenderTexture::active(), nullptr) << "the active target is restored";
}

TEST_F(DuelScreenTest, TheTracksPictureFillsTheBackgroundsAndTheirCaptures) {
  // A screen wider than 16:9, so that the widening of the blurred layer has a value of its own to
  // check.
  engine::Screen::SetSize(2400, 1080);
  OpenDuel();
  ASSERT_TRUE(PumpUntil([&] { return CountingDown(); }));
  Duel& d = *duel();
  ASSERT_TRUE(d.bgBack && d.bgFront);
  ASSERT_TRUE(d.bgFront->texture());
  // The track id of the runs, "002", is the name of the picture. The cast is valid only while the
  // background holds a Texture2D.
  EXPECT_EQ(std::static_pointer_cast<engine::Texture2D>(d.bgFront->texture())->resourcePath(), "TrackImages/002");
  EXPECT_EQ(d.bgBack->texture(), d.bgFront->texture());
  // The layers were captured once each, screen-sized with 24-bit depth, and are off again.
  for (const std::shared_ptr<engine::RenderTexture>& capture : {d.backTexture, d.midTexture}) {
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->width(), 2400);
    EXPECT_EQ(capture->height(), 1080);
    EXPECT_EQ(capture->depth(), 24);
    EXPECT_EQ(capture->renderCount(), 1);
  }
  EXPECT_FALSE(d.DuelBack->activeSelf());
  EXPECT_FALSE(d.DuelMid->activeSelf());
  ASSERT_TRUE(d.bgAndVsMid->material && d.bgAndVsBlurredFront->material);
  // The captures build on each other: the middle layer shows the capture of the back, and the
  // blurred front shows the capture of the middle. The back must therefore be captured before the
  // middle.
  EXPECT_EQ(d.bgAndVsMid->material->GetTexture("_BaseMap"), d.backTexture);
  EXPECT_EQ(d.bgAndVsBlurredFront->material->GetTexture("_BaseMap"), d.midTexture);
  EXPECT_EQ(d.bgAndVsMid->material->shader(), d.unlit);
  // Mirrored and widened by the aspect ratio: -ceil(2400 * 100 / 1080) / 100.
  EXPECT_FLOAT_EQ(d.bgAndVsBlurredFront->transform().localScale().x, -2.23f);
  // The widening is in x alone. There 2400 * 100 / 1080 = 222.2 is rounded up to 223, which gives
  // 2.23, and the minus sign mirrors the picture.
  EXPECT_FLOAT_EQ(d.bgAndVsBlurredFront->transform().localScale().y, 1.0f);

  // The textures are given back with the screen.
  const std::shared_ptr<engine::RenderTexture> back = d.backTexture, left = d.leftCarTexture;
  // Creates both explicitly: IsCreated() being false at the end then proves a release, not merely
  // that they were never created.
  back->Create();
  left->Create();
  engine::SceneManager::LoadScene("Initial");
  app->Frame(0.02f);
  EXPECT_FALSE(back->IsCreated());
  EXPECT_FALSE(left->IsCreated());
}

// What the countdown shows, step by step: the texts as they change, until the track loads.
struct CountdownCase {
  const char* what;
  // The seconds the countdown starts from, written into the screen's settings.
  int countdown;
  // The countdown value at which the opponent counts as ready; the test seeds the random numbers
  // to get it.
  int readyValue;
  int pressReadyAt;  // the countdown value at which Ready is pressed; -1: never
  std::vector<std::string> texts;
};

TEST_F(DuelScreenTest, TheCountdownWaitsForTheOpponentOnceReadyIsPressed) {
  // Without Ready the opponent's value plays no part, and the countdown runs down to 1s. Pressed
  // at 10 with the opponent ready at 4, the text changes to waiting from 9 to 5, and the race
  // starts when 4 is reached. Pressed at 6 with the opponent ready at 7, that value has already
  // been passed, so the race starts without a waiting text. A countdown of 0 goes straight to the
  // start.
  const CountdownCase cases[] = {
      {"Ready never pressed", 3, 5, -1,
       {"RACE STARTING IN... 3s", "RACE STARTING IN... 2s", "RACE STARTING IN... 1s", "RACE STARTING... "}},
      {"Ready at 10, the opponent ready at 4", 10, 4, 10,
       {"RACE STARTING IN... 10s", "WAITING FOR OPPONENT... 9s", "WAITING FOR OPPONENT... 8s",
        "WAITING FOR OPPONENT... 7s", "WAITING FOR OPPONENT... 6s", "WAITING FOR OPPONENT... 5s",
        "RACE STARTING... "}},
      {"Ready below the opponent's value", 10, 7, 6,
       {"RACE STARTING IN... 10s", "RACE STARTING IN... 9s", "RACE STARTING IN... 8s", "RACE STARTING IN... 7s",
        "RACE STARTING IN... 6s", "RACE STARTING... "}},
      {"no countdown at all", 0, 3, -1, {"RACE STARTING... "}},
  };
  for (const CountdownCase& c : cases) {
    SCOPED_TRACE(c.what);
    DuelSession& session = DuelSession::Instance();
    session.ResetDuel();
    session.tourState = TourSelectionState::TourSelected;
    OpenDuel();
    ASSERT_NE(duel(), nullptr);
    // Works on a copy and gives the screen its own object, so that the shared settings stay as
    // they are for the following cases and tests.
    GameplaySettings settings = *duel()->gameplaySettings;
    settings.duelCountdownTime = c.countdown;
    duel()->gameplaySettings = std::make_shared<GameplaySettings>(settings);
    // Seeded after the screen has opened and before the countdown makes its draw. Any other draw
    // in between would shift the result, which the check of `drawn` below would show.
    SeedOpponentReady(c.readyValue);
    std::vector<std::string> shown;
    int drawn = 0;
    duel()->gameObject().AddComponent<LateProbe>().look = [&] {
      const std::string text = duel()->statusText->text();
      // Keeps a text only when it differs from the last one, so many frames with the same text
      // count as one step.
      if (!text.empty() && (shown.empty() || shown.back() != text)) shown.push_back(text);
      drawn = duel()->opponentReadyCountdownValue;
    };
    // Waits for the first text and not for CountingDown(), which the case without a countdown
    // would not satisfy.
    ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(drawn, c.readyValue) << "nothing else drew from the game's random numbers";
    engine::UiDriver ui(*app);
    double seconds = 0;
    // The limit is in game time, 0.1 s a frame, and is twice the longest countdown of the cases,
    // so a countdown that is stuck ends in a failure instead of a hang.
    while (!InTrackLoading() && seconds < 20) {
      // readyClicked prevents a second click, because the value stays the same for several frames.
      if (duel()->countdownValue == c.pressReadyAt && !duel()->readyClicked) ui.Click("readyButton");
      // The click may already have led to the next scene; duel() would then be null, so the loop
      // ends here.
      if (InTrackLoading()) break;
      app->Frame(0.1f);
      seconds += 0.1;
    }
    ASSERT_TRUE(InTrackLoading()) << "after " << seconds << " s";
    EXPECT_EQ(duel(), nullptr);
    EXPECT_EQ(shown, c.texts);
  }
}

TEST_F(DuelScreenTest, ReadyAndTheStartDimTheButtons) {
  OpenDuel();
  ASSERT_TRUE(PumpUntil([&] { return CountingDown(); }));
  Duel& d = *duel();
  const engine::Color dim = d.buttonsOverlayColor;
  // The colour is given in bytes and compared as floats, 180 / 255 being about 0.71 for each
  // channel.
  EXPECT_EQ(dim, engine::Color(engine::Color32(180, 180, 180, 255)));
  engine::UiDriver ui(*app);
  ui.Click("readyButton");
  EXPECT_TRUE(d.readyClicked);
  EXPECT_FALSE(d.readyButton->interactable());
  EXPECT_FALSE(d.surrenderButton->interactable());
  EXPECT_EQ(d.readyButtonText->color(), dim);
  EXPECT_EQ(d.surrenderButtonText->color(), dim);
  EXPECT_NE(d.trackButtonText->color(), dim) << "the other buttons dim at the start";
  // A click on a button that is not interactable must do nothing, so the overlay staying away is
  // the proof.
  ui.Click("surrenderButton");
  EXPECT_FALSE(Shown("surrenderOverlay")) << "no surrender once ready";

  // The start: all five buttons off, the track, tyre and stats buttons' texts and icons dimmed.
  const std::vector<engine::Selectable*> buttons{d.tiresButton.get(), d.surrenderButton.get(), d.readyButton.get(),
                                                 d.trackButton.get(), d.statsButton.get()};
  const std::vector<engine::Graphic*> dimmed{d.trackButtonText.get(), d.trackButtonIcon.get(),
                                             d.tiresButtonText.get(), d.tiresButtonIcon.get(),
                                             d.statsButtonText.get(), d.statsButtonIcon.get()};
  // Checked up front, because the probe below uses these pointers without a test.
  for (engine::Graphic* g : dimmed) ASSERT_NE(g, nullptr);
  for (engine::Selectable* b : buttons) ASSERT_NE(b, nullptr);
  bool started = false;
  d.gameObject().AddComponent<LateProbe>().look = [&] {
    // Runs the checks in the first frame that shows the start text and not again. The final check
    // of `started` proves that such a frame was seen; without it the test could pass with nothing
    // checked.
    if (started || d.statusText->text() != "RACE STARTING... ") return;
    started = true;
    for (engine::Selectable* b : buttons) EXPECT_FALSE(b->interactable()) << b->gameObject().name();
    for (engine::Graphic* g : dimmed) EXPECT_EQ(g->color(), dim) << g->gameObject().name();
  };
  ASSERT_TRUE(PumpUntil([&] { return InTrackLoading(); }));
  EXPECT_TRUE(started);
}

TEST_F(DuelScreenTest, SurrenderAsksFirstThenLeavesForTheHubSendingNothingMore) {
  OpenDuel();
  ASSERT_TRUE(PumpUntil([&] { return CountingDown(); }));
  // Taken before the first click, so a request made by asking, cancelling or confirming would also
  // be counted.
  const size_t sent = server.Requests().size();
  DuelSession& session = DuelSession::Instance();
  ASSERT_TRUE(session.opponent);
  const DuelSession::DuelId before = session.duelId();

  engine::UiDriver ui(*app);
  ui.Click("surrenderButton");
  EXPECT_TRUE(Shown("surrenderOverlay"));
  ui.Click("surrenderOverlay/Cancel");
  EXPECT_FALSE(Shown("surrenderOverlay"));
  EXPECT_EQ(ActiveScene(), "Duel");
  ui.Click("surrenderButton");
  ui.Click("surrenderOverlay/Confirm");
  // No further frame is run by hand: after the click on Confirm the hub is expected to be the
  // active scene already.
  EXPECT_EQ(ActiveScene(), "Initial");
  EXPECT_NE(session.duelId(), before) << "the duel was reset";
  EXPECT_FALSE(session.opponent);
  // Back to None, so the hub does not find a tour still selected.
  EXPECT_EQ(session.tourState, TourSelectionState::None);
  PumpFrames(20);
  EXPECT_EQ(server.Requests().size(), sent);
}

TEST_F(DuelScreenTest, AFailedOpponentRequestShowsTheErrorAndRetryAsksAgain) {
  server.Always("GET", "v2/race/1", Answer::Status(404));
  engine::LogCapture log;
  OpenDuel();
  ASSERT_TRUE(PumpUntil([&] { return ErrorShown(); }));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "Opponent loading failure Failed to fetch opponent NotFound"));
  // The first request and three resends by the client make 4; the screen itself adds none while
  // the overlay is up.
  EXPECT_EQ(server.RequestsTo("GET", "v2/race/1").size(), 4u) << "the client's own resends only";
  EXPECT_EQ(server.RequestsTo("POST", "race/started").size(), 0u) << "no opponent, no start";
  EXPECT_EQ(server.RequestsTo("POST", "replay/download").size(), 0u);
  EXPECT_FALSE(DuelSession::Instance().opponent);
  // The overlay names the status that the request ended with, not just a general text.
  EXPECT_NE(TextOf("errorOverlay/Message").find("NotFound"), std::string::npos);

  // The good answer has to be in place before the click, because Retry sends its request again
  // from the start.
  server.Always("GET", "v2/race/1", Answer::Ok(Bytes(Opponent())));
  engine::UiDriver(*app).Click("errorOverlay/Retry");
  EXPECT_FALSE(ErrorShown());
  ASSERT_TRUE(PumpUntil([&] { return InTrackLoading(); }));
  // The 4 from before plus the one that Retry sent, which succeeds at once.
  EXPECT_EQ(server.RequestsTo("GET", "v2/race/1").size(), 5u) << "a second request";
  EXPECT_EQ(DuelSession::Instance().opponentLeadReplayDto()->externalid(), "11");
}

// Answers the race could not run with, and failed downloads: the error overlay, no countdown,
// and Retry starts again from the opponent.
TEST_F(DuelScreenTest, WithoutTheTrackOrBothRunsTheCountdownNeverStarts) {
  struct Case {
    const char* what;
    // What the server answers to replay/download in this round, up to the Retry.
    Answer download;
    // The error line expected in the log.
    const char* logged;
  };
  // The first case fails as a request. The other two are good answers with unusable content: a
  // track that cannot be looked up, and a list with the lead run "11" but without the tail run
  // "12".
  const Case cases[] = {
      {"a failed download", Answer::Status(500), "Failed to load replays InternalServerError"},
      {"a track not in the list", Answer::Ok(Bytes(Runs("999"))),
       "Failed to load replays the track \"999\" is not in the track list"},
      {"one run only", Answer::Ok(Bytes(Runs("002", 1))), "Failed to load replays the opponent's Tail run is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DuelSession& session = DuelSession::Instance();
    session.ResetDuel();
    session.tourState = TourSelectionState::TourSelected;
    server.Always("POST", "replay/download", c.download);
    // The server's record grows over the rounds, so the checks below compare with these counts
    // instead of fixed numbers.
    const size_t downloadsBefore = server.RequestsTo("POST", "replay/download").size();
    const size_t opponentsBefore = server.RequestsTo("GET", "v2/race/1").size();
    engine::LogCapture log;
    OpenDuel();
    ASSERT_TRUE(PumpUntil([&] { return ErrorShown(); }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.logged)) << log.Text();
    // Frames enough for a countdown to show itself if the failure had not stopped it.
    PumpFrames(60);
    EXPECT_FALSE(InTrackLoading()) << "no countdown";
    EXPECT_EQ(duel()->countdownValue, 0);
    EXPECT_FALSE(Shown("bottomDuel"));
    // Unlike the opponent request, which the client resends, a failed download is sent once.
    EXPECT_EQ(server.RequestsTo("POST", "replay/download").size(), downloadsBefore + 1) << "tried once";

    server.Always("POST", "replay/download", Answer::Ok(Bytes(Runs())));
    engine::UiDriver(*app).Click("errorOverlay/Retry");
    ASSERT_TRUE(PumpUntil([&] { return InTrackLoading(); }));
    // One request from opening the screen and one from Retry, which starts from the opponent even
    // though just the download had failed.
    EXPECT_EQ(server.RequestsTo("GET", "v2/race/1").size(), opponentsBefore + 2) << "Retry asks again";
  }
}

TEST_F(DuelScreenTest, WithoutAPlayerRecordNothingIsRequestedAndRetryGoesToTheHub) {
  // A rematch already has its opponent and would skip the first request, so it needs its own check
  // that a missing player record stops the start report and the download too.
  for (const bool rematch : {false, true}) {
    SCOPED_TRACE(rematch ? "a rematch" : "from a tour");
    DuelSession& session = DuelSession::Instance();
    session.ResetDuel();
    session.SetUser(nullptr);
    session.tourState = rematch ? TourSelectionState::None : TourSelectionState::TourSelected;
    // Set after the reset, which clears the opponent.
    if (rematch) session.opponent = std::make_shared<OpponentDto>(Opponent());
    engine::LogCapture log;
    OpenDuel();
    PumpFrames(5);
    EXPECT_TRUE(ErrorShown());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "User null?!"));
    EXPECT_TRUE(server.Requests().empty());
    engine::UiDriver(*app).Click("errorOverlay/Retry");
    // The hub comes in when a frame is run after the click. Retry leads there instead of asking
    // again, because without a player record a new try would fail in the same way.
    app->Frame(0.02f);
    EXPECT_EQ(ActiveScene(), "Initial");
    PumpFrames(5);
    EXPECT_TRUE(server.Requests().empty());
  }
}

TEST_F(DuelScreenTest, TheMusicFadesOutAndARematchTakesTheShowroomsGraphics) {
  MusicPlayer& music = CreateMusicPlayer(PresentationAssets::Current());
  for (const bool rematch : {false, true}) {
    SCOPED_TRACE(rematch ? "a rematch" : "from a tour");
    DuelSession& session = DuelSession::Instance();
    session.ResetDuel();
    session.tourState = rematch ? TourSelectionState::None : TourSelectionState::TourSelected;
    if (rematch) session.opponent = std::make_shared<OpponentDto>(Opponent());
    // Set anew in each round, like the music volume below, so that a changed value can come only
    // from the screen opened in that round.
    engine::Application::SetTargetFrameRate(60);
    music.targetVolume = 1;
    OpenDuel();
    // What is checked is the target of the fade, which is set as the screen starts; the audible
    // volume may still be on its way down.
    EXPECT_FLOAT_EQ(music.targetVolume, 0.0f);
    // The showroom's graphics run at a fixed 30 frames a second.
    EXPECT_EQ(engine::Application::targetFrameRate(), rematch ? 30 : 60);
    ASSERT_TRUE(PumpUntil([&] { return InTrackLoading(); }));
  }
}

TEST_F(DuelScreenTest, ARematchTakesTheKnownOpponentWithoutAsking) {
  DuelSession& session = DuelSession::Instance();
  // None together with a known opponent is what makes this a rematch.
  session.tourState = TourSelectionState::None;
  session.opponent = std::make_shared<OpponentDto>(Opponent());
  OpenDuel();
  ASSERT_TRUE(PumpUntil([&] { return InTrackLoading(); }));
  EXPECT_EQ(server.RequestsTo("GET", "v2/race/1").size(), 0u);
  // Only the opponent request is left out: the start is still reported and the runs are still
  // downloaded.
  EXPECT_EQ(server.RequestsTo("POST", "race/started").size(), 1u);
  EXPECT_EQ(session.opponentTailReplayDto()->externalid(), "12");
}

TEST_F(DuelScreenTest, APlayerRecordWithoutCarsLeavesThePlayersCarTextsBlank) {
  UserDto user;
  user.set_trophies(7);
  DuelSession::Instance().SetUser(std::make_shared<UserDto>(user));
  engine::LogCapture log;
  OpenDuel();
  // A missing car is logged as an error but does not stop the duel, so the countdown has to start
  // all the same.
  ASSERT_TRUE(PumpUntil([&] { return CountingDown(); })) << log.Text();
  EXPECT_EQ(TextOf("leftTrophiesText"), "7");
  const Duel& d = *duel();
  // Read through the screen's own references and not by path, because the tyre and level texts
  // belong to the stats view, which is not open here.
  for (const engine::Ref<engine::Text>* text : {&d.leftPRText, &d.leftTiresText, &d.leftSuspensionLevelText,
                                                &d.leftEngineLevelText, &d.leftGearboxLevelText}) {
    ASSERT_TRUE(*text);
    EXPECT_EQ((*text)->text(), "") << (*text)->gameObject().name();
  }
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "The player has no car"));
  EXPECT_EQ(TextOf("rightPRText"), "120") << "the opponent's side is filled all the same";
}

TEST_F(DuelScreenTest, BothSkinsAreChosenAndLoadedBeforeTheTrack) {
  struct Case {
    const char* what;
    // An index into the player's cars, of which there are two in each case.
    int selectedCar;
    int playerSkin;  // of the car at `selectedCar`, or of car 0 when that is outside
    bool opponentHasCar;
    int opponentSkin;
    // Like the next field, an index into the catalogue of six skins.
    int expectedPlayer;
    int expectedOpponent;
    // The expected warning; when it is empty, the log is not checked.
    const char* logged;
  };
  // The catalogue has the indices 0 to 5, so skin 99 falls back to 0. A selected car 7 falls back
  // to car 0, which wears skin 4, so 4 is expected and not the default 0. An opponent without a
  // car gets skin 0.
  for (const Case& c : {Case{"in the catalogue", 1, 2, true, 3, 2, 3, ""},
                        Case{"the same skin on both", 0, 5, true, 5, 5, 5, ""},
                        Case{"a skin id outside the catalogue", 0, 1, true, 99, 1, 0,
                             "Skin 99 of the opponent's car is not in the catalogue"},
                        Case{"a selected car outside the list", 7, 4, true, 2, 4, 2,
                             "Selected car 7 is not among the player's 2 cars: car 0 instead"},
                        Case{"an opponent without a car", 0, 1, false, 0, 1, 0, "The opponent Ronja has no car: skin 0"}}) {
    SCOPED_TRACE(c.what);
    DuelSession& session = DuelSession::Instance();
    // Cleared by hand, so that a skin left over from the previous round cannot satisfy the checks.
    session.playerSkin.reset();
    session.opponentSkin.reset();
    session.opponent.reset();
    session.tourState = TourSelectionState::TourSelected;
    UserDto user;
    user.set_selectedcar(c.selectedCar);
    // The wanted skin goes on the car that is expected to be used, and the other car gets 0. With
    // selected car 1 and skin 2 the two cars wear 0 and 2; with selected car 7 and skin 4 they
    // wear 4 and 0.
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
    // The expected indices assume six entries; a catalogue of another size has to stop the test
    // before it indexes into it.
    ASSERT_EQ(catalogue.skins.size(), 6u);
    EXPECT_EQ(session.playerSkin, catalogue.skins[static_cast<size_t>(c.expectedPlayer)]);
    EXPECT_EQ(session.opponentSkin, catalogue.skins[static_cast<size_t>(c.expectedOpponent)]);
    for (const std::shared_ptr<Skin>& skin : {session.playerSkin, session.opponentSkin}) {
      ASSERT_TRUE(skin);
      EXPECT_FALSE(skin->loading());
      // Both sides share one Skin object when they wear the same skin, and its count must still
      // equal the number of its components.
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
  ASSERT_TRUE(PumpUntil([&] { return CountingDown(); }));
  const Skins& catalogue = *PresentationAssets::Current().skins;
  const std::shared_ptr<Skin> lime = catalogue.skins[2];
  const std::shared_ptr<Skin> carbon = catalogue.skins[3];
  // Loaded without a callback; the next line waits until neither skin is loading any more.
  for (const std::shared_ptr<Skin>& skin : {lime, carbon}) skin->LoadMaterials({});
  ASSERT_TRUE(PumpUntil([&] { return !lime->loading() && !carbon->loading(); }));

  // The player wears Lime, and so did the last opponent: a new opponent's skin leaves it on.
  ASSERT_NE(duel(), nullptr);
  session.playerSkin = lime;
  session.opponentSkin = lime;
  // Calls the screen's handler directly, with skins set by hand in the session. The new opponent
  // wears skin 0, so the old skin is no longer needed on that side.
  duel()->OnOpponentLoaded(Opponent());
  EXPECT_TRUE(lime->skinComponents[0].lowResSkinMaterial) << "still on the player's car";

  // An opponent's own skin is given back.
  session.opponentSkin = carbon;
  duel()->OnOpponentLoaded(Opponent());
  // Nobody wears this skin any more, so its material must be released, while the one shared with
  // the player above had to stay.
  EXPECT_FALSE(carbon->skinComponents[0].lowResSkinMaterial);
  EXPECT_EQ(session.opponentSkin, catalogue.skins[0]);
}

TEST_F(DuelScreenTest, ALateAnswerForAScreenThatIsGoneIsDropped) {
  // The delay keeps the answer away until the scene has been left.
  server.Always("GET", "v2/race/1", Answer::Ok(Bytes(Opponent())).After(0.3));
  OpenDuel();
  engine::SceneManager::LoadScene("Initial");
  app->Frame(0.02f);
  // These frames have to outlast the 0.3 s delay, otherwise the checks would pass simply because
  // no answer had come yet.
  PumpFrames(200);
  EXPECT_FALSE(DuelSession::Instance().opponent) << "nobody took the answer";
  // The start report follows the opponent's answer, so its absence also shows that the answer was
  // not acted on.
  EXPECT_EQ(server.RequestsTo("POST", "race/started").size(), 0u);
}

}  // namespace
}  // namespace kolvex
