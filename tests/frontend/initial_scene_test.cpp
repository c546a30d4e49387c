// The start-up scene "Initial" against the real devbackend on loopback, driven through its
// widgets: the name entry on a fresh folder (a blank name sends nothing, a name is stored as
// typed), the login, the tutorial road of a new player (the opponent, the runs, the tutorial
// track loaded), the menu road (a stored purchase the backend did not credit is sent again, once),
// a return to the hub (skins given back, login and shop again), a log-out (a new player). Its
// failures: an unreachable backend (the error view after the resends, nothing stored lost, Retry),
// a backend without seed runs, a tutorial opponent the race could not run. And its tables: the
// loading picture by the screen's shape, the quality on a first run, the scene's record.

#include "frontend/initial_scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/notification_scheduler.h"
#include "backend/store/failed_purchases.h"
#include "backend/store/purchaser.h"
#include "core/skins.h"
#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/quality_settings.h"
#include "engine/render/screen.h"
#include "engine/scene.h"
#include "engine/tuning.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_driver.h"
#include "frontend/main_menu.h"
#include "frontend/screen_test_support.h"
#include "frontend/tutorial_duel.h"
#include "platform/adverts.h"
#include "race/duel_session.h"
#include "race/track_loading.h"
#include "race/tutorial_controller.h"
#include "support/fault_server.h"
#include "support/refusing_port.h"
#include "support/scratch_folder.h"
#include "vehicle/presentation/music_player.h"
#include "vehicle/presentation/presentation_assets.h"

namespace kolvex {
namespace {

using kolvex_test::ActiveScene;
using testsupport::Answer;

constexpr const char* kCanvas = "InitialCanvas/";

// True when the widget exists and is active together with its parents; a widget that is not found
// counts as not shown.
bool Shown(const std::string& widget) {
  const engine::GameObject* o = engine::UiDriver::Find(kCanvas + widget);
  return o && o->activeInHierarchy();
}

int CountEvents(const platform::RecordingAnalytics& analytics, const std::string& name) {
  int n = 0;
  // The comparison adds 1 for an event of that name and 0 otherwise.
  for (const platform::AnalyticsEvent& e : analytics.events()) n += e.name == name;
  return n;
}

// The whole game's scenes with the real hub.
class InitialSceneTest : public kolvex_test::DevbackendClientTest {
 protected:
  void SetUp() override {
    DevbackendClientTest::SetUp();
    // The recorders are in place before the scenes are registered, so they see the hub's first
    // event and its advert start.
    platform::Services::SetAnalytics(analytics);
    platform::Services::SetAdverts(adverts);
    StoredSettings::SetGameMode(kServerMode);
    // Static, so a track loaded by an earlier test would still be named here.
    TrackLoading::activeTrackSceneNumber.clear();
    scenes = std::make_unique<kolvex_test::GameScenesForTest>(true);
  }
  void TearDown() override {
    // The scenes go first, while the services and the client that their objects use are still
    // there. The tutorial flag is static and would otherwise reach the next test; the base is
    // taken down last.
    scenes.reset();
    TutorialController::isTutorialDuel = false;
    platform::Services::SetAnalytics(nullptr);
    DevbackendClientTest::TearDown();
  }

  void Open() {
    // The load takes effect at the end of the first frame and the scene starts in the second,
    // hence the two frames.
    engine::SceneManager::LoadScene("Initial");
    PumpFrames(2);
  }
  // Logs the stored name in and marks the basic tutorial done; the record, as the backend has it.
  UserDto PlayerPastTheTutorial() {
    kolvex_test::Outcome<UserDto> login;
    // The call returns at once. The outcome collects whichever callback comes, success or failure,
    // and done() turns true with either.
    ApiClient::Login(login.Success(), login.Failure());
    EXPECT_TRUE(PumpUntil([&] { return login.done(); }));
    UserDto flags;
    // The update carries this one flag; the other fields of the message are left unset.
    flags.set_basictutorialdone(true);
    kolvex_test::Outcome<UserDto> done;
    ApiClient::UpdateUser(flags, done.Success(), done.Failure());
    EXPECT_TRUE(PumpUntil([&] { return done.done(); }));
    EXPECT_TRUE(done.value) << done.error.value_or("");
    // The expectation above does not end the helper, so a failed update returns an empty record.
    return done.value.value_or(UserDto());
  }
  // Types into the name field as a player does: a tap on it, the keys, then Go.
  void EnterName(const std::string& name) {
    engine::UiDriver ui(*app, 0.02f);
    ui.Click(std::string(kCanvas) + "inputFieldPlayerName");
    ui.Type(name);
    ui.Click(std::string(kCanvas) + "buttonGo");
  }
  InitialScene& Scene() {
    InitialScene* scene = engine::FindObjectOfType<InitialScene>();
    EXPECT_NE(scene, nullptr);
    return *scene;
  }

  // Shared with the platform services, so that the test can read what was recorded while the game
  // writes to it.
  std::shared_ptr<platform::RecordingAnalytics> analytics = std::make_shared<platform::RecordingAnalytics>();
  std::shared_ptr<platform::RecordingAdverts> adverts = std::make_shared<platform::RecordingAdverts>();
  std::unique_ptr<kolvex_test::GameScenesForTest> scenes;
};

TEST_F(InitialSceneTest, AFreshFolderAsksForANameAndABlankNameSendsNothing) {
  StoredSettings::SetString(keys::kPlayerName, "");
  Open();
  for (const char* widget : {"inputFieldPlayerName", "buttonGo", "playerNameText", "imageDarkMask"}) {
    EXPECT_TRUE(Shown(widget)) << widget;
  }
  EXPECT_FALSE(Shown("loadingText"));
  EXPECT_FALSE(Shown("loadingImage"));
  EXPECT_FALSE(Shown("errorView"));
  ASSERT_FALSE(analytics->events().empty());
  // The visit to the screen is the first event, before anything the player does.
  EXPECT_EQ(analytics->events()[0], (platform::AnalyticsEvent{"screen_visit", {{"screen_name", "Initial"}}}));

  // Blanks: the field takes letters and digits only; Go and a submit of blanks do nothing.
  EnterName("   ");
  // Calls the handler directly: the field drops blanks while typing, so this shows that the
  // handler refuses them on its own as well.
  Scene().OnNameSubmitted("   ");
  Scene().OnNameSubmitted("");
  // Gives a login that was started by mistake time to show itself before the checks.
  PumpFrames(10);
  EXPECT_EQ(StoredSettings::GetString(keys::kPlayerName), "");
  EXPECT_FALSE(DuelSession::Instance().user());
  EXPECT_EQ(CountEvents(*analytics, "NameSubmit"), 0);
  EXPECT_EQ(CountEvents(*analytics, "NameInputSelect"), 1) << "the tap on the field";
  EXPECT_TRUE(Shown("buttonGo"));

  // The field's limits: letters and digits, 20 of them.
  engine::InputField* field = Scene().inputFieldPlayerName.get();
  ASSERT_TRUE(field);
  field->SetText("a b-c_d!e");
  // The blank, '-', '_' and '!' are dropped, the letters around them stay.
  EXPECT_EQ(field->text(), "abcde");
  field->SetText("ABCDEFGHIJ0123456789XYZ");
  // 23 characters go in; the last three are past the limit of 20.
  EXPECT_EQ(field->text(), "ABCDEFGHIJ0123456789");
}

TEST_F(InitialSceneTest, ANameIsStoredAsTypedAndANewPlayerTakesTheTutorialRoad) {
  StoredSettings::SetString(keys::kPlayerName, "");
  // A purchase waiting for its credit is not sent on the tutorial road.
  ASSERT_TRUE(FailedPurchases::Add({"3", "TX9"}));
  // Started before the scene opens, because lines from the whole way to the track are checked at
  // the end.
  engine::LogCapture log;
  Open();
  EnterName("Abc1");
  EXPECT_EQ(StoredSettings::GetString(keys::kPlayerName), "Abc1");
  // The submit is the latest event, and it carries the name as it was typed.
  EXPECT_EQ(analytics->events().back(), (platform::AnalyticsEvent{"NameSubmit", {{"nickname", "Abc1"}}}));
  EXPECT_FALSE(Shown("buttonGo"));
  EXPECT_FALSE(Shown("inputFieldPlayerName"));
  EXPECT_FALSE(Shown("imageDarkMask"));

  ASSERT_TRUE(PumpUntil([] { return ActiveScene() == "051_TrainingGround"; })) << log.Text();
  DuelSession& session = DuelSession::Instance();
  ASSERT_TRUE(session.user());
  EXPECT_EQ(session.user()->displayname(), "Abc1");
  EXPECT_FALSE(session.user()->basictutorialdone());
  // The tutorial duel: the player chases first, the opponent's two runs are in, the track is the
  // Head run's.
  EXPECT_FALSE(session.playerLeads);
  EXPECT_FALSE(session.playerLeadsFirst);
  ASSERT_TRUE(session.opponent);
  ASSERT_TRUE(session.opponentLeadReplayDto());
  ASSERT_TRUE(session.opponentTailReplayDto());
  // Checks that the two runs were not swapped: the lead run must have the opponent's lead id and
  // the tail run the tail id.
  EXPECT_EQ(session.opponentLeadReplayDto()->externalid(), session.opponent->leadreplay());
  EXPECT_EQ(session.opponentTailReplayDto()->externalid(), session.opponent->tailreplay());
  EXPECT_EQ(session.opponentLeadReplayDto()->trackid(), "051");
  EXPECT_EQ(TrackLoading::activeTrackSceneNumber, "051");
  // The record to beat comes with the opponent, as the player's own record on the track.
  EXPECT_FLOAT_EQ(session.trackRecord, session.opponent->playertrackrecord());
  ASSERT_TRUE(session.opponentSkin);
  const Skins& catalogue = *PresentationAssets::Current().skins;
  // EntryFor turns the skin id into a catalogue entry; its second argument says whose skin it is.
  EXPECT_EQ(session.opponentSkin, catalogue.EntryFor(session.opponent->car().selectedskin(), "the opponent"));
  EXPECT_EQ(session.playerSkin, catalogue.skins[0]) << "a new player's car wears skin 0";
  EXPECT_EQ(CountEvents(*analytics, TutorialDuel::kTrackLoadedEvent), 1);
  for (const char* line : {"OnSkinLoaded", "OnOpponentSkinLoaded", "Shaders loading time "}) {
    EXPECT_TRUE(log.Contains(line)) << line;
  }
  EXPECT_TRUE(log.Contains("Loaded opponent " + session.opponent->playername()));
  EXPECT_FALSE(log.Contains("Retry failed purchase"));
  // The purchase is still stored, as its two parts joined by a semicolon.
  EXPECT_EQ(FailedPurchases::Lines(), std::vector<std::string>{"3;TX9"});
}

TEST_F(InitialSceneTest, AStoredNameOpensTheMenuAndAStoredPurchaseIsCreditedOnce) {
  // Leaves a player for whom the tutorial is done, so that the login leads to the menu, and keeps
  // the record whose tokens are compared below.
  const UserDto before = PlayerPastTheTutorial();
  // Two stored purchases: the backend knows pack 3 and does not know pack 9.
  ASSERT_TRUE(FailedPurchases::Add({"3", "TX9"}));
  ASSERT_TRUE(FailedPurchases::Add({"9", "TX"}));
  Open();
  // The login starts in the first frame; no name is asked.
  EXPECT_FALSE(Shown("inputFieldPlayerName"));
  EXPECT_TRUE(Shown("loadingText"));
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "loadingText"), "Logging in...");
  ASSERT_TRUE(PumpUntil([] { return ActiveScene() == "MainMenu"; }));
  // The purchases are still on their way when the menu opens, so the test waits for one of the two
  // records to go.
  ASSERT_TRUE(PumpUntil([] { return FailedPurchases::Lines().size() == 1; }));
  EXPECT_EQ(FailedPurchases::Lines(), std::vector<std::string>{"9;TX"}) << "an unknown pack stays for the next start";
  // Pack 3 is worth 130 tokens. The user is read from the session again on each poll, because a
  // new record may take the place of the old one.
  ASSERT_TRUE(PumpUntil([&] { return DuelSession::Instance().user()->tokens() == before.tokens() + 130; }));

  // Back at the hub: the kept record is sent again, the credited one is not.
  Open();
  ASSERT_TRUE(PumpUntil([] { return ActiveScene() == "MainMenu"; }));
  // Frames for the second sending to be answered; a second credit would show in the token count.
  PumpFrames(20);
  EXPECT_EQ(FailedPurchases::Lines(), std::vector<std::string>{"9;TX"});
  EXPECT_EQ(DuelSession::Instance().user()->tokens(), before.tokens() + 130) << "credited once";
}

TEST_F(InitialSceneTest, InLocalModeANewPlayerGoesToTheMenuWithoutTheTutorial) {
  // The player is as new as on the tutorial road; the game mode is the only difference that sends
  // this one to the menu.
  StoredSettings::SetGameMode(kLocalMode);
  Open();
  ASSERT_TRUE(PumpUntil([] { return ActiveScene() == "MainMenu"; }));
  ASSERT_TRUE(DuelSession::Instance().user());
  EXPECT_FALSE(DuelSession::Instance().user()->basictutorialdone());
  EXPECT_EQ(CountEvents(*analytics, TutorialDuel::kTrackLoadedEvent), 0);
}

TEST_F(InitialSceneTest, ReturningToTheHubGivesTheSkinsBackAndLogsInAndFetchesTheShopAgain) {
  PlayerPastTheTutorial();
  // The player wears skin 1, bought and put on.
  kolvex_test::Outcome<UserDto> bought;
  ApiClient::BuySkin("Roadster", 1, bought.Success(), bought.Failure());
  // The purchase must be through before the skin can be put on, so the calls run one after the
  // other.
  ASSERT_TRUE(PumpUntil([&] { return bought.done(); }));
  ASSERT_TRUE(bought.value) << bought.error.value_or("");
  kolvex_test::Outcome<UserDto> applied;
  ApiClient::SelectSkin("Roadster", 1, applied.Success(), applied.Failure());
  ASSERT_TRUE(PumpUntil([&] { return applied.done(); }));

  Open();
  ASSERT_TRUE(PumpUntil([] { return ActiveScene() == "MainMenu"; }));
  DuelSession& session = DuelSession::Instance();
  const Skins& catalogue = *PresentationAssets::Current().skins;
  // The skin chosen through the backend reached the session with the login.
  ASSERT_EQ(session.playerSkin, catalogue.skins[1]);
  EXPECT_TRUE(session.playerSkin->loaded());
  // A duel's opponent wore skin 2.
  session.opponentSkin = catalogue.skins[2];
  bool opponentLoaded = false;
  // The opponent's skin is really loaded here; without that, finding it unloaded later would prove
  // nothing.
  session.opponentSkin->LoadMaterials([&] { opponentLoaded = true; });
  ASSERT_TRUE(PumpUntil([&] { return opponentLoaded; }));

  // Emptied so that a shop found later must have been fetched by this visit.
  session.SetShop(nullptr);
  // A copy of the user with an impossible sum of money. Once it has gone, a fresh login must have
  // replaced the record.
  auto stale = std::make_shared<UserDto>(*session.user());
  stale->set_money(-1);
  session.SetUser(stale);
  engine::SceneManager::LoadScene("Initial");
  PumpFrames(2);  // loaded at the end of the first frame, started in the second
  EXPECT_FALSE(catalogue.skins[2]->loaded()) << "the opponent's skin was given back";
  EXPECT_EQ(session.opponentSkin, nullptr);
  ASSERT_TRUE(PumpUntil([] { return ActiveScene() == "MainMenu"; }));
  EXPECT_NE(session.user()->money(), -1) << "logged in again";
  ASSERT_TRUE(PumpUntil([&] { return session.shop() != nullptr; })) << "the shop fetched again";
  EXPECT_EQ(session.playerSkin, catalogue.skins[1]);
  // The return to the hub gives the skins back, so the player's own has to be loaded a second
  // time.
  EXPECT_TRUE(session.playerSkin->loaded()) << "loaded again after the login";
}

TEST_F(InitialSceneTest, AfterALogOutTheNameIsAskedAgainAndANewPlayerIsMade) {
  const UserDto first = PlayerPastTheTutorial();
  Open();
  ASSERT_TRUE(PumpUntil([] { return ActiveScene() == "MainMenu"; }));
  StoredSettings::ClearAll();
  // Set again after everything stored was cleared, since this test is about the server road.
  StoredSettings::SetGameMode(kServerMode);
  Open();
  EXPECT_TRUE(Shown("inputFieldPlayerName"));
  EnterName("Second");
  ASSERT_TRUE(PumpUntil([] {
    // The session may still hold the first player until the new login is answered, so the wait is
    // for the name and not merely for a user.
    const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
    return user && user->displayname() == "Second";
  }));
  // A different user name shows that a second account was made, not that the first was renamed.
  EXPECT_NE(DuelSession::Instance().user()->username(), first.username());
}

TEST_F(InitialSceneTest, AnUnreachableBackendShowsTheErrorViewAndLosesNothingAndRetryGoesOn) {
  const UserDto player = PlayerPastTheTutorial();
  // Read before the failure, to be compared afterwards.
  const std::optional<std::string> credential = credentials->Read("authorization");
  ASSERT_TRUE(credential);
  const auto record = std::make_shared<const UserDto>(player);
  // This exact object goes into the session, so the pointer comparison below shows whether the
  // failed login replaced it.
  DuelSession::Instance().SetUser(record);
  // A port that refuses connections stands in for a backend that is down.
  kolvex_test::RefusingPort refusing;
  PointAt("http://127.0.0.1:" + std::to_string(refusing.port()));
  engine::LogCapture log;
  Open();
  ASSERT_TRUE(PumpUntil([] { return Shown("errorView"); }));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to fetch user: "));
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "errorView/Message"), Scene().loginErrorMessage);
  EXPECT_FALSE(Shown("loadingImage"));
  EXPECT_EQ(ActiveScene(), "Initial");
  EXPECT_EQ(StoredSettings::GetString(keys::kPlayerName), "Tester");
  // A failed connection says nothing about the credential, so it must still be stored for the
  // retry.
  EXPECT_EQ(credentials->Read("authorization"), credential);
  EXPECT_EQ(DuelSession::Instance().user(), record);

  // The backend is back before Retry is pressed; the same scene goes on from there without being
  // loaded again.
  PointAt(server->baseUrl());
  engine::UiDriver(*app, 0.02f).Click(std::string(kCanvas) + "errorView/Retry");
  EXPECT_FALSE(Shown("errorView"));
  EXPECT_TRUE(Shown("loadingText"));
  ASSERT_TRUE(PumpUntil([] { return ActiveScene() == "MainMenu"; }));
}

TEST_F(InitialSceneTest, ABackendWithoutSeedRunsEndsTheTutorialRoadAtTheErrorView) {
  testsupport::DevbackendProcess::Options options;
  // A database of its own together with an empty folder of seed runs: the login works, but there
  // is no opponent to offer.
  options.db = scratch.path() / "empty.db";
  kolvex_test::ScratchFolder noRuns;
  options.seedReplays = noRuns.path();
  // A second backend process beside the fixture's; it lives until the end of the test.
  testsupport::DevbackendProcess empty(options);
  PointAt(empty.baseUrl());
  engine::LogCapture log;
  Open();
  ASSERT_TRUE(PumpUntil([] { return Shown("errorView"); }));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to fetch tutorial opponent: ")) << log.Text();
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "errorView/Message"), Scene().tutorialErrorMessage);
  // A few more frames show that the error view is where the road ends and that no track loads
  // behind it.
  PumpFrames(5);
  EXPECT_EQ(ActiveScene(), "Initial");
  // Retry starts again from the login.
  engine::UiDriver(*app, 0.02f).Click(std::string(kCanvas) + "errorView/Retry");
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "loadingText"), "Logging in...");
  // The click has put the loading text back, so this waits for a second failure and does not find
  // the first one again.
  ASSERT_TRUE(PumpUntil([] { return Shown("errorView"); }));
}

TEST_F(InitialSceneTest, TheScenesRecordIsReadAndTheDeviceIsPrepared) {
  StoredSettings::SetString(keys::kPlayerName, "");
  // Both settings start with values the scene must change, so the checks below cannot pass by
  // chance.
  engine::QualitySettings::SetVSyncCount(1);
  engine::Screen::SetSleepTimeout(engine::SleepTimeout::SystemSetting);
  Open();
  // Read from the same record that the scene uses, so the test does not repeat its contents.
  const InitialSceneTuning tuning = InitialSceneTuning::Load();
  InitialScene& scene = Scene();
  EXPECT_EQ(scene.loadingMessages, tuning.loadingMessages);
  ASSERT_EQ(adverts->initializations.size(), 1u);
  EXPECT_EQ(adverts->initializations[0].gameId, tuning.advertisementIdAndroid) << "not iOS";
  EXPECT_EQ(adverts->initializations[0].testMode, GameplaySettings::Get().advertisementTestMode);
  EXPECT_EQ(engine::QualitySettings::vSyncCount(), 0);
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);

  // One music player, one reminder scheduler and one store connection (its store started with
  // the token packs) however often the hub loads.
  MusicPlayer* music = MusicPlayer::Instance();
  NotificationScheduler* scheduler = NotificationScheduler::Instance();
  Purchaser* purchaser = Purchaser::Instance();
  ASSERT_TRUE(music && scheduler && purchaser);
  EXPECT_EQ(purchaser->products, LoadPurchaserProducts());
  // The store starts over some frames: up to ten are given, and the loop ends as soon as it is
  // ready.
  for (int i = 0; i < 10 && !Purchaser::IsInitialized(); ++i) app->RunFrames(1, 0.02f);
  EXPECT_TRUE(Purchaser::IsInitialized());
  // Two more visits to the hub. The instances must be the same objects as before, and a search of
  // the scene must find one of each, so that no second music player or store connection is left
  // over.
  Open();
  Open();
  EXPECT_EQ(MusicPlayer::Instance(), music);
  EXPECT_EQ(NotificationScheduler::Instance(), scheduler);
  EXPECT_EQ(Purchaser::Instance(), purchaser);
  EXPECT_EQ(engine::FindObjectsOfType<MusicPlayer>().size(), 1u);
  EXPECT_EQ(engine::FindObjectsOfType<NotificationScheduler>().size(), 1u);
  EXPECT_EQ(engine::FindObjectsOfType<Purchaser>().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// A scripted backend: the tutorial opponent or its runs as the race could not use them.

UserDto NewPlayer() {
  // The tutorial flag is not set, so this player takes the tutorial road.
  UserDto user;
  user.set_username("u");
  user.set_password("p");
  user.set_displayname("Tester");
  CarDto* car = user.add_cardto();
  car->set_name("Roadster");
  // A skin the catalogue does not have: the car wears skin 0.
  car->set_selectedskin(9);
  return user;
}

OpponentDto TutorialOpponent() {
  OpponentDto opponent;
  opponent.set_playername("Tavi");
  // The ids "L" and "T" are the ones Runs() gives its two runs; change them together.
  opponent.set_leadreplay("L");
  opponent.set_tailreplay("T");
  // A skin id outside the catalogue here too, so that the fallback is tested for both cars.
  opponent.mutable_car()->set_selectedskin(9);
  return opponent;
}

ReplayDtoList Runs(const std::string& track) {
  ReplayDtoList runs;
  // Both runs are on the same track and carry nothing but id and track, which is all the road to
  // the track needs.
  for (const char* id : {"L", "T"}) {
    ReplayDto* run = runs.add_replaydto();
    run->set_externalid(id);
    run->set_trackid(track);
  }
  return runs;
}

class InitialSceneScriptedTest : public kolvex_test::BackendClientTest {
 protected:
  void SetUp() override {
    BackendClientTest::SetUp();
    // The answers are set before a scene can ask for them: a login as the new player, an empty
    // shop and a plain OK for the reported start. The opponent and the runs are left to the tests.
    PointAt(server.baseUrl());
    StoredSettings::SetGameMode(kServerMode);
    StoredSettings::SetString(keys::kPlayerName, "Tester");
    UserDtoResponse login;
    *login.mutable_userdto() = NewPlayer();
    server.Always("POST", "user/login", Answer::Ok(login.SerializeAsString()));
    server.Always("GET", "shop", Answer::Ok(ShopDto().SerializeAsString()));
    server.Always("POST", "race/started", Answer::Ok());
    scenes = std::make_unique<kolvex_test::GameScenesForTest>(true);
  }
  void TearDown() override {
    // The scenes go before the client below them, and the static tutorial flag is cleared for the
    // next test.
    scenes.reset();
    TutorialController::isTutorialDuel = false;
    BackendClientTest::TearDown();
  }
  testsupport::FaultServer server;
  std::unique_ptr<kolvex_test::GameScenesForTest> scenes;
};

TEST_F(InitialSceneScriptedTest, AFailedLoginShowsTheErrorViewAfterTheResends) {
  // Takes the place of the good login answer from the set-up.
  server.Always("POST", "user/login", Answer::Status(500));
  engine::SceneManager::LoadScene("Initial");
  ASSERT_TRUE(PumpUntil([] { return Shown("errorView"); }));
  // The first attempt is not a resend: with three retries the server would see four.
  EXPECT_EQ(server.Attempts("POST", "user/login"), ApiClient::maxRetries + 1);
  // Nothing is fetched after a failed login.
  EXPECT_EQ(server.RequestsTo("GET", "shop").size(), 0u);
}

TEST_F(InitialSceneScriptedTest, ATutorialDuelTheRaceCouldNotRunEndsAtTheErrorViewAndLoadsNothing) {
  // One fault for each case: `opponent` changes the good opponent, `track` is the track of both
  // runs, `why` is part of the expected log line, and `reported` says whether the start of the
  // race is reported before the fault is found.
  struct Case {
    const char* what;
    std::function<void(OpponentDto&)> opponent;
    std::string track;
    const char* why;
    bool reported;
  };
  const std::vector<Case> cases = {
      {"no car", [](OpponentDto& o) { o.clear_car(); }, "051", "has no car", false},
      {"one run", [](OpponentDto& o) { o.clear_tailreplay(); }, "051", "fewer than two runs", false},
      {"a track of no scene", [](OpponentDto&) {}, "999", "no track scene for the key \"999\"", true},
  };
  // The first two faults lie in the opponent and are found before the start is reported. The
  // unknown track is found later, after the report has gone out.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpponentDto opponent = TutorialOpponent();
    c.opponent(opponent);
    server.Always("GET", "v2/race/1", Answer::Ok(opponent.SerializeAsString()));
    server.Always("POST", "replay/download", Answer::Ok(Runs(c.track).SerializeAsString()));
    // The server keeps its list of requests over all cases, so the reports are counted as a
    // difference.
    const size_t reportsBefore = server.RequestsTo("POST", "race/started").size();
    engine::LogCapture log;
    engine::SceneManager::LoadScene("Initial");
    // Without these frames the error view of the case before would still be up and would satisfy
    // the wait below at once.
    PumpFrames(2);  // the last case's hub gone
    ASSERT_TRUE(PumpUntil([] { return Shown("errorView"); }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, std::string("Failed to fetch tutorial opponent: ")));
    EXPECT_TRUE(log.Contains(c.why)) << log.Text();
    PumpFrames(5);
    EXPECT_EQ(ActiveScene(), "Initial");
    EXPECT_EQ(server.RequestsTo("POST", "race/started").size() - reportsBefore, c.reported ? 1u : 0u);
  }
}

TEST_F(InitialSceneScriptedTest, SkinIdsOutsideTheCatalogueAreSkinZeroAndTheRoadGoesOn) {
  server.Always("GET", "v2/race/1", Answer::Ok(TutorialOpponent().SerializeAsString()));
  server.Always("POST", "replay/download", Answer::Ok(Runs("051").SerializeAsString()));
  engine::LogCapture log;
  engine::SceneManager::LoadScene("Initial");
  // The test waits for the track itself, as the fallback must not stop the road; the log is
  // printed if it does.
  ASSERT_TRUE(PumpUntil([] { return ActiveScene() == "051_TrainingGround"; })) << log.Text();
  const Skins& catalogue = *PresentationAssets::Current().skins;
  EXPECT_EQ(DuelSession::Instance().playerSkin, catalogue.skins[0]);
  EXPECT_EQ(DuelSession::Instance().opponentSkin, catalogue.skins[0]);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Skin 9 of the player's car is not in the catalogue"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Skin 9 of the tutorial opponent's car is not in the catalogue"));
  // The start reported with the opponent's two runs and the tutorial's tour.
  ASSERT_EQ(server.RequestsTo("POST", "race/started").size(), 1u);
  // Parses the body that was sent, so the check is on what reached the server and not on the
  // session.
  const MatchStartedDto started = kolvex_test::Parse<MatchStartedDto>(server.RequestsTo("POST", "race/started")[0].body);
  EXPECT_EQ(started.opponentleadreplayid(), "L");
  EXPECT_EQ(started.opponentchasereplayid(), "T");
  EXPECT_EQ(started.tourid(), "1");
  const GetReplaysRequestDto asked =
      kolvex_test::Parse<GetReplaysRequestDto>(server.RequestsTo("POST", "replay/download")[0].body);
  // Both runs are asked for in one request, the lead run first.
  EXPECT_EQ(std::vector<std::string>(asked.replayids().begin(), asked.replayids().end()),
            (std::vector<std::string>{"L", "T"}));
}

// ---------------------------------------------------------------------------------------------
// Tables.

TEST(InitialSceneLoadingPicture, TheNearestShapeWinsAndATieKeepsTheEarlier) {
  struct Case {
    float aspect;
    const char* picture;
  };
  // Halfway between 16:9 (1.778) and 18:9 (2.0) is about 1.889. Both are equally near there, and
  // the earlier one is expected.
  const float halfway = (InitialScene::kAspect16x9 + InitialScene::kAspect18x9) / 2;
  // 2.2 is 0.2 from 18:9 and about 0.133 from 21:9, so the wider picture wins. Shapes outside the
  // range take the nearest end: 1.0 the narrowest picture, 3.0 the widest.
  for (const Case& c : {Case{2.2f, "Keyart_21_9"}, Case{1.9f, "Keyart_18_9"}, Case{halfway, "Keyart_16_9"},
                        Case{16.0f / 9, "Keyart_16_9"}, Case{1.0f, "Keyart_16_9"}, Case{2.0f, "Keyart_18_9"},
                        Case{3.0f, "Keyart_21_9"}, Case{2.33f, "Keyart_21_9"}}) {
    EXPECT_EQ(InitialScene::LoadingBackgroundFor(c.aspect), c.picture) << c.aspect;
  }
}

// A device of a chosen memory size.
class MemoryDevice final : public platform::Device {
 public:
  // The memory size is the only thing that varies; the other answers are fixed.
  explicit MemoryDevice(int megabytes) : megabytes_(megabytes) {}
  std::string uniqueIdentifier() const override { return "0123456789abcdef0123456789abcdef"; }
  std::string appVersion() const override { return "1.2.3"; }
  std::string platformName() const override { return "Linux"; }
  int systemMemorySize() const override { return megabytes_; }
  bool internetReachable() const override { return false; }

 private:
  int megabytes_;
};

class InitialSceneQualityTest : public kolvex_test::BackendClientTest {
 protected:
  void SetUp() override {
    BackendClientTest::SetUp();
    StoredSettings::SetString(keys::kPlayerName, "");  // the name entry: nothing is asked
    scenes = std::make_unique<kolvex_test::GameScenesForTest>(true);
  }
  void TearDown() override {
    scenes.reset();
    BackendClientTest::TearDown();
  }
  // The hub's first frame on a device of `memory` MB.
  void Start(int memory) {
    // The device is set before the scene loads, because the scene picks the quality from its
    // memory when it starts.
    platform::Services::SetDevice(std::make_shared<MemoryDevice>(memory));
    // Puts the level back to a fixed value, so that the quality found afterwards was chosen by
    // this start and not left by the one before.
    engine::QualitySettings::SetQualityLevel(2);
    engine::SceneManager::LoadScene("Initial");
    PumpFrames(2);
  }
  std::unique_ptr<kolvex_test::GameScenesForTest> scenes;
};

TEST_F(InitialSceneQualityTest, LowIsStoredOnceOnALowMemoryDeviceAndAStoredChoiceAlwaysWins) {
  // The limit itself counts as low memory: a device with exactly this size gets "Low".
  const int low = GameplaySettings::Get().lowLevelRam;
  engine::LogCapture log;
  Start(low);
  EXPECT_EQ(engine::QualitySettings::currentName(), "Low");
  EXPECT_EQ(StoredSettings::GetString(keys::kQuality), "Low");
  EXPECT_TRUE(log.Contains("Set low quality for low level phones"));
  // The next run applies the stored "Low", whatever the device.
  Start(low * 4);
  EXPECT_EQ(engine::QualitySettings::currentName(), "Low");
  // A stored choice wins on a low-memory device too.
  StoredSettings::SetString(keys::kQuality, "High");
  // The device is the one that got "Low" in the first step; the stored choice alone makes the
  // difference.
  Start(low);
  EXPECT_EQ(engine::QualitySettings::currentName(), "High");
  EXPECT_EQ(StoredSettings::GetString(keys::kQuality), "High");
}

TEST_F(InitialSceneQualityTest, ALargerDeviceWithNothingStoredGetsMediumAndStoresNothing) {
  // One megabyte over the limit is the smallest device that is no longer a low-memory one.
  Start(GameplaySettings::Get().lowLevelRam + 1);
  EXPECT_EQ(engine::QualitySettings::currentName(), "Medium");
  // "Medium" is applied but not stored, so the choice is made anew at the next start.
  EXPECT_EQ(StoredSettings::GetString(keys::kQuality), "");
}

TEST(InitialSceneTuningTest, TwoSevenDigitIdsAndThreeMessagesOrTheLoadFails) {
  kolvex_test::ScratchFolder dir;
  struct Case {
    const char* json;
    const char* error;  // empty: loads
  };
  const std::vector<Case> cases = {
      {R"({"advertisementIdAndroid": "1234567", "advertisementIdIOS": "7654321", "loadingMessages": ["a", "b", "c"]})", ""},
      {R"({"advertisementIdAndroid": "1234567", "advertisementIdIOS": "7654321", "loadingMessages": ["a", "b"]})",
       "field 'loadingMessages': expected at least three texts"},
      {R"({"advertisementIdAndroid": "123456", "advertisementIdIOS": "7654321", "loadingMessages": ["a", "b", "c"]})",
       "field 'advertisementIdAndroid': expected a game id of seven decimal digits"},
      {R"({"advertisementIdAndroid": "1234567", "advertisementIdIOS": "76543x1", "loadingMessages": ["a", "b", "c"]})",
       "field 'advertisementIdIOS': expected a game id of seven decimal digits"},
      {R"({"advertisementIdAndroid": "1234567", "loadingMessages": ["a", "b", "c"]})",
       "field 'advertisementIdIOS': missing field"},
  };
  for (const Case& c : cases) {
    // The same file is written again for each case.
    const std::filesystem::path file = dir.path() / "InitialScene.json";
    kolvex_test::WriteText(file, c.json);
    if (std::string(c.error).empty()) {
      EXPECT_NO_THROW(InitialSceneTuning::Load(file.string())) << c.json;
      continue;
    }
    try {
      InitialSceneTuning::Load(file.string());
      // Reached only if the load did not throw, which is the failure here. The macro records it
      // and the remaining cases still run.
      ADD_FAILURE() << "loaded: " << c.json;
    } catch (const engine::TuningError& e) {
      // Looks for the text inside the message, which may say more than the field and its fault.
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  // The shipped record loads.
  EXPECT_NO_THROW(InitialSceneTuning::Load());
}

}  // namespace
}  // namespace kolvex
