#pragma once
// What the front end's screen tests share: the game's scenes registered (the hub "Initial" and the
// shop as bare scenes while the real ones are missing), the process-wide state of the tour cards
// reset, a fake device whose network kind a test chooses, a recorder of analytics events, and,
// against the devbackend, a player logged in past the tutorial.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game_scenes.h"
#include "backend/devbackend_client_test.h"
#include "engine/scene.h"
#include "engine/ui/ui_driver.h"
#include "frontend/tour_card.h"
#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/services.h"
#include "race/duel_session.h"

namespace kolvex_test {

// A device on the network kind a test chooses.
class NetworkDevice final : public platform::Device {
 public:
  explicit NetworkDevice(platform::NetworkReachability kind) : kind_(kind) {}
  std::string uniqueIdentifier() const override { return "0123456789abcdef0123456789abcdef"; }
  std::string appVersion() const override { return "1.2.3"; }
  std::string platformName() const override { return "Test"; }
  int systemMemorySize() const override { return 4096; }
  bool internetReachable() const override { return kind_ != platform::NetworkReachability::NotReachable; }
  platform::NetworkReachability internetReachability() const override { return kind_; }

 private:
  platform::NetworkReachability kind_;
};

// Registers the game's scenes for the test, with bare stand-ins for those not built yet. The hub
// "Initial" is a bare stand-in too unless `realHub`: the screens go back to it, and the real hub
// would log in and move on (its own tests cover it).
class GameScenesForTest {
 public:
  explicit GameScenesForTest(bool realHub = false) {
    kolvex::app::RegisterGameScenes();
    if (!realHub) engine::SceneRegistry::Unregister("scenes/Initial.scene");
    for (const char* path : {"scenes/Initial.scene", "scenes/Shop.scene", "scenes/Upgrade.scene"}) {
      if (!engine::SceneRegistry::Contains(path)) {
        engine::SceneRegistry::Register(path, [](engine::Scene&) {});
        standIns_.emplace_back(path);
      }
    }
  }
  ~GameScenesForTest() {
    for (const std::string& path : standIns_) engine::SceneRegistry::Unregister(path);
    // Later tests in the same process build track scenes of their own.
    kolvex::app::UnregisterGameScenes();
  }

 private:
  std::vector<std::string> standIns_;
};

inline std::string ActiveScene() { return engine::SceneManager::GetActiveScene().name(); }

inline bool SceneLoaded(const std::string& name) {
  return engine::SceneManager::GetSceneByName(name) != nullptr;
}

// A screen test without a backend (the client points nowhere that answers).
class ScreenTest : public BackendClientTest {
 protected:
  void SetUp() override {
    BackendClientTest::SetUp();
    kolvex::TournamentCard::ResetProcessState();
    kolvex::DuelSession::Instance().tourDownloadSizes.clear();
    kolvex::DuelSession::Instance().watchingReplay = false;
    platform::Services::SetAnalytics(analytics);
    scenes = std::make_unique<GameScenesForTest>();
  }
  void TearDown() override {
    scenes.reset();
    platform::Services::SetAnalytics(nullptr);
    kolvex::TournamentCard::ResetProcessState();
    BackendClientTest::TearDown();
  }

  // Loads a scene and steps until its components have started.
  void Open(const std::string& scene, engine::LoadSceneMode mode = engine::LoadSceneMode::Single) {
    engine::SceneManager::LoadScene(scene, mode);
    PumpFrames(2);
  }

  std::shared_ptr<platform::RecordingAnalytics> analytics = std::make_shared<platform::RecordingAnalytics>();
  std::unique_ptr<GameScenesForTest> scenes;
};

// A screen test against the real devbackend, logged in with the basic tutorial done.
class DevbackendScreenTest : public DevbackendClientTest {
 protected:
  void SetUp() override {
    DevbackendClientTest::SetUp();
    kolvex::TournamentCard::ResetProcessState();
    kolvex::DuelSession::Instance().tourDownloadSizes.clear();
    kolvex::DuelSession::Instance().watchingReplay = false;
    platform::Services::SetAnalytics(analytics);
    scenes = std::make_unique<GameScenesForTest>();
  }
  void TearDown() override {
    scenes.reset();
    platform::Services::SetAnalytics(nullptr);
    kolvex::TournamentCard::ResetProcessState();
    DevbackendClientTest::TearDown();
  }

  // Logs in (the record lands in the duel session) and marks the basic tutorial done.
  void LogIn() {
    Outcome<kolvex::UserDto> login;
    kolvex::ApiClient::Login(login.Success(), login.Failure());
    ASSERT_TRUE(PumpUntil([&] { return login.done(); }));
    ASSERT_TRUE(login.value) << login.error.value_or("");
    kolvex::UserDto flags;
    flags.set_basictutorialdone(true);
    Outcome<kolvex::UserDto> done;
    kolvex::ApiClient::UpdateUser(flags, done.Success(), done.Failure());
    ASSERT_TRUE(PumpUntil([&] { return done.done(); }));
    ASSERT_TRUE(done.value) << done.error.value_or("");
    kolvex::DuelSession::Instance().SetUser(std::make_shared<kolvex::UserDto>(*done.value));
  }
  // The player's record as the backend has it now.
  kolvex::UserDto FreshUser() {
    Outcome<kolvex::UserDto> login;
    kolvex::ApiClient::Login(login.Success(), login.Failure());
    EXPECT_TRUE(PumpUntil([&] { return login.done(); }));
    return login.value.value_or(kolvex::UserDto());
  }

  void Open(const std::string& scene, engine::LoadSceneMode mode = engine::LoadSceneMode::Single) {
    engine::SceneManager::LoadScene(scene, mode);
    PumpFrames(2);
  }

  std::shared_ptr<platform::RecordingAnalytics> analytics = std::make_shared<platform::RecordingAnalytics>();
  std::unique_ptr<GameScenesForTest> scenes;
};

}  // namespace kolvex_test
