#pragma once
// What the shop's and the upgrade screen's tests share: the real kolvex-devbackend on loopback
// (its request log kept, its database reachable for a test's own look or change), a logged-in
// player, the desktop advert service playing instantly, and the scenes the screens hand over to
// ("Initial", "MainMenu", "Shop", "Upgrade" when not registered by the test), each empty.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/api_client.h"
#include "backend/backend_test_support.h"
#include "core/stored_settings.h"
#include "engine/scene.h"
#include "engine/ui/ui_driver.h"
#include "platform/local_adverts.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "support/database_rows.h"
#include "support/devbackend_process.h"

namespace kolvex_test {

class MenuScreenTest : public BackendClientTest {
 protected:
  void SetUp() override {
    BackendClientTest::SetUp();
    testsupport::DevbackendProcess::Options options;
    options.db = scratch / "backend.db";
    options.seedReplays = std::filesystem::path();
    // Every request's line: the tests count what a screen sent.
    options.logLevel = "debug";
    options.logFile = scratch / "backend.log";
    server = std::make_unique<testsupport::DevbackendProcess>(options);
    PointAt(server->baseUrl());
    kolvex::StoredSettings::SetString(kolvex::keys::kPlayerName, "Tester");
    adverts->advertSeconds = 0;
    adverts->Initialize("test", true);
    platform::Services::SetAdverts(adverts);
    for (const char* scene : {"Initial", "MainMenu", "Shop", "Upgrade"}) {
      if (engine::SceneRegistry::Contains(scene)) continue;
      engine::SceneRegistry::Register(std::string("scenes/") + scene + ".scene", [](engine::Scene&) {});
      emptyScenes.push_back(std::string("scenes/") + scene + ".scene");
    }
    ui = std::make_unique<engine::UiDriver>(*app, 0.02f);
  }
  void TearDown() override {
    for (const std::string& scene : emptyScenes) engine::SceneRegistry::Unregister(scene);
    BackendClientTest::TearDown();
  }

  // Registers a screen's scene for this test (the empty stand-in gives way).
  template <class Register>
  void UseScene(const std::string& name, Register registerScene) {
    const std::string path = "scenes/" + name + ".scene";
    if (engine::SceneRegistry::Contains(name)) engine::SceneRegistry::Unregister(path);
    registerScene();
    emptyScenes.push_back(path);
  }

  // Logs in; the record goes to the duel session as start-up keeps it.
  kolvex::UserDto LogIn() {
    Outcome<kolvex::UserDto> login;
    kolvex::ApiClient::Login(login.Success(), login.Failure());
    EXPECT_TRUE(PumpUntil([&] { return login.done(); }));
    if (!login.value) {
      ADD_FAILURE() << "login: " << login.error.value_or("");
      return {};
    }
    kolvex::DuelSession::Instance().SetUser(std::make_shared<const kolvex::UserDto>(*login.value));
    return *login.value;
  }

  // How many requests of that method and path the server has answered.
  int Answered(const std::string& method, const std::string& path) {
    std::ifstream in(scratch / "backend.log");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string line = method + " " + path;
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
      // "POST /auth/addMoney?requestId=... -> 200": the path is followed by its query or " -> ".
      const char next = at + line.size() < text.size() ? text[at + line.size()] : '\0';
      n += next == ' ' || next == '?';
    }
    return n;
  }

  // Runs SQL on the server's database beside the server (WAL lets both work at once); answers
  // the first column of the first row, if any.
  std::optional<std::string> Sql(const std::string& sql) { return DatabaseFile(scratch / "backend.db").FirstValue(sql); }
  int64_t SqlInt(const std::string& sql) { return std::stoll(Sql(sql).value_or("0")); }

  static bool In(const char* scene) { return engine::SceneManager::GetActiveScene().name() == scene; }
  static bool Visible(const std::string& path) {
    engine::GameObject* object = engine::UiDriver::Find(path);
    return object && object->activeInHierarchy();
  }
  static std::string TextOf(const std::string& path) { return engine::UiDriver::TextOf(path); }

  std::unique_ptr<testsupport::DevbackendProcess> server;
  std::shared_ptr<platform::LocalAdverts> adverts = std::make_shared<platform::LocalAdverts>();
  std::vector<std::string> emptyScenes;
  std::unique_ptr<engine::UiDriver> ui;
};

}  // namespace kolvex_test
