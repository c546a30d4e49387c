// The hub scene "Initial": it logs in against the real devbackend and starts the next duel as a
// tour card does; a login that fails shows its error view, whose Retry logs in again; in Local
// mode it opens the track loading screen without asking the backend.

#include "frontend/initial_scene.h"

#include <gtest/gtest.h>

#include "backend/devbackend_client_test.h"
#include "core/stored_settings.h"
#include "core/tours.h"
#include "core/tracks.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui/ui_driver.h"
#include "platform/analytics.h"
#include "race/duel_session.h"
#include "race/track_loading.h"
#include "support/fault_server.h"

namespace kolvex {
namespace {

using testsupport::Answer;

// The scenes "Initial" hands over to, empty here.
class InitialSceneScenes {
 public:
  InitialSceneScenes() {
    RegisterInitialScene();
    engine::SceneRegistry::Register("scenes/Duel.scene", [](engine::Scene&) {});
    engine::SceneRegistry::Register("scenes/TrackLoading.scene", [](engine::Scene&) {});
  }
  ~InitialSceneScenes() {
    for (const char* scene : {"scenes/Initial.scene", "scenes/Duel.scene", "scenes/TrackLoading.scene"}) {
      engine::SceneRegistry::Unregister(scene);
    }
  }
};

bool In(const char* scene) { return engine::SceneManager::GetActiveScene().name() == scene; }

class InitialSceneDevbackendTest : public kolvex_test::DevbackendClientTest {
 protected:
  void SetUp() override {
    DevbackendClientTest::SetUp();
    platform::Services::SetAnalytics(analytics);
    StoredSettings::SetGameMode(kServerMode);
  }
  InitialSceneScenes scenes;
  std::shared_ptr<platform::RecordingAnalytics> analytics = std::make_shared<platform::RecordingAnalytics>();
};

TEST_F(InitialSceneDevbackendTest, LogsInAndStartsADuelOfTheFirstTour) {
  DuelSession& session = DuelSession::Instance();
  session.tourState = TourSelectionState::Completed;
  engine::SceneManager::LoadScene("Initial");
  app->Frame(0.02f);  // loads the scene
  app->Frame(0.02f);  // its first frame asks for the login
  EXPECT_EQ(engine::UiDriver::TextOf("InitialCanvas/loadingText"), "Logging in...");
  ASSERT_TRUE(PumpUntil([] { return In("Duel"); }));

  ASSERT_TRUE(session.user());
  EXPECT_EQ(session.user()->displayname(), "Tester");
  EXPECT_EQ(session.tourState, TourSelectionState::TourSelected);
  const SerializedTour& first = Tours::Get().Item(0);
  EXPECT_EQ(session.activeTour.serverId, first.serverId);
  EXPECT_EQ(session.activeTour.moneyRequired, first.moneyRequired);
  EXPECT_EQ(session.activeTour.tracks, first.tracks);
  EXPECT_FALSE(session.opponent) << "a new duel";
  ASSERT_FALSE(analytics->events().empty());
  EXPECT_EQ(analytics->events()[0], (platform::AnalyticsEvent{"screen_visit", {{"screen_name", "Initial"}}}));
}

class InitialSceneFailureTest : public kolvex_test::BackendClientTest {
 protected:
  void SetUp() override {
    BackendClientTest::SetUp();
    PointAt(server.baseUrl());
    StoredSettings::SetGameMode(kServerMode);
  }
  testsupport::FaultServer server;
  InitialSceneScenes scenes;
};

TEST_F(InitialSceneFailureTest, AFailedLoginShowsTheErrorViewAndRetryLogsInAgain) {
  server.Always("POST", "user/login", Answer::Status(500));
  engine::SceneManager::LoadScene("Initial");
  ASSERT_TRUE(PumpUntil([] { return engine::GameObject::Find("InitialCanvas/errorView") != nullptr; }));
  const int attempts = server.Attempts("POST", "user/login");
  EXPECT_GE(attempts, 1);
  EXPECT_TRUE(In("Initial")) << "the player stays on the hub";

  UserDtoResponse answer;
  answer.mutable_userdto()->set_username("u");
  answer.mutable_userdto()->set_password("p");
  server.Always("POST", "user/login", Answer::Ok(kolvex_test::Bytes(answer)));
  engine::UiDriver(*app).Click("InitialCanvas/errorView/Retry");
  EXPECT_EQ(engine::GameObject::Find("InitialCanvas/errorView"), nullptr);
  ASSERT_TRUE(PumpUntil([] { return In("Duel"); }));
  EXPECT_EQ(server.Attempts("POST", "user/login"), attempts + 1);
}

TEST_F(InitialSceneFailureTest, InLocalModeItOpensTheFirstTrackWithoutTheBackend) {
  StoredSettings::SetGameMode(kLocalMode);
  TrackLoading::track.clear();
  engine::SceneManager::LoadScene("Initial");
  ASSERT_TRUE(PumpUntil([] { return In("TrackLoading"); }));
  const Tracks::Track* first = nullptr;
  for (const Tracks::Track& track : Tracks::Get().tracks) {
    if (!first && track.hasScene()) first = &track;
  }
  ASSERT_TRUE(first);
  EXPECT_EQ(TrackLoading::track, Tracks::SceneNameFromPath(first->scene.scenePath));
  EXPECT_EQ(server.Requests().size(), 0u);
}

TEST_F(InitialSceneFailureTest, InLocalModeATrackChosenBeforeIsKept) {
  StoredSettings::SetGameMode(kLocalMode);
  const Tracks::Track* last = nullptr;
  for (const Tracks::Track& track : Tracks::Get().tracks) {
    if (track.hasScene()) last = &track;
  }
  ASSERT_TRUE(last);
  TrackLoading::track = Tracks::SceneNameFromPath(last->scene.scenePath);
  engine::SceneManager::LoadScene("Initial");
  ASSERT_TRUE(PumpUntil([] { return In("TrackLoading"); }));
  EXPECT_EQ(TrackLoading::track, Tracks::SceneNameFromPath(last->scene.scenePath));
  TrackLoading::track.clear();
}

}  // namespace
}  // namespace kolvex
