#pragma once
// What the backend-client tests share: an application in a scratch data folder with a credential
// file and a fixed device, the client pointed at a test server, frames pumped until the main-thread
// callbacks have run, and recorders for those callbacks.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backend/api_client.h"
#include "core/stored_settings.h"
#include "engine/application.h"
#include "engine/settings_store.h"
#include "platform/credential_store.h"
#include "platform/device.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "support/scratch_folder.h"

namespace kolvex_test {

class FixedDevice final : public platform::Device {
 public:
  explicit FixedDevice(std::string id = "0123456789abcdef0123456789abcdef") : id_(std::move(id)) {}
  std::string uniqueIdentifier() const override { return id_; }
  std::string appVersion() const override { return "1.2.3"; }
  std::string platformName() const override { return "Test"; }
  int systemMemorySize() const override { return 4096; }
  bool internetReachable() const override { return true; }

 private:
  std::string id_;
};

template <class T>
std::string Bytes(const T& message) {
  return message.SerializeAsString();
}

template <class T>
T Parse(const std::string& bytes) {
  T message;
  EXPECT_TRUE(message.ParseFromString(bytes)) << "not a " << T::descriptor()->name();
  return message;
}

// Records what an operation called back, and on which thread.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::optional<std::string> error;
  int calls = 0;
  bool onOtherThread = false;

  bool done() const { return calls > 0; }
  kolvex::ApiClient::OnSuccess<T> Success() {
    return [this](const T& v) {
      value = v;
      Called();
    };
  }
  kolvex::ApiClient::OnError Failure() {
    return [this](const std::string& e) {
      error = e;
      Called();
    };
  }

 private:
  void Called() {
    ++calls;
    if (std::this_thread::get_id() != mainThread) onOtherThread = true;
  }
  std::thread::id mainThread = std::this_thread::get_id();
};

// A run callback's outcome (the run may be null).
struct ReplayOutcome {
  std::shared_ptr<const kolvex::ReplayDto> value;
  std::optional<std::string> error;
  int calls = 0;
  bool succeeded = false;

  bool done() const { return calls > 0; }
  kolvex::ApiClient::OnReplay Success() {
    return [this](std::shared_ptr<const kolvex::ReplayDto> v) {
      value = std::move(v);
      succeeded = true;
      ++calls;
    };
  }
  kolvex::ApiClient::OnError Failure() {
    return [this](const std::string& e) {
      error = e;
      ++calls;
    };
  }
};

class BackendClientTest : public ::testing::Test {
 protected:
  // Patience for a whole scenario; only a guard against a hang, nothing here measures time.
  static constexpr auto kPatience = std::chrono::seconds(60);

  void SetUp() override {
    kolvex::StoredSettings::ResetCache();
    platform::Services::Reset();
    platform::Services::SetCredentials(credentials);
    platform::Services::SetDevice(device);
    kolvex::DuelSession& session = kolvex::DuelSession::Instance();
    session.ResetDuel();
    session.SetUser(nullptr);
    session.SetShop(nullptr);
    session.playerLeads = true;
    session.playerLeadsFirst = true;
    // Skins are entries of an application's catalogue; every test has its own application.
    session.playerSkin.reset();
    session.opponentSkin.reset();
  }

  void TearDown() override {
    // Cancels whatever is still in flight before the server and the application go.
    kolvex::ApiClient::Configure({});
    platform::Services::Reset();
    kolvex::StoredSettings::ResetCache();
  }

  void PointAt(const std::string& baseUrl, double timeout = kolvex::ApiClient::requestTimeout,
               int maxConnections = 8) {
    kolvex::ApiClient::Settings settings;
    settings.backendBaseUrl = baseUrl;
    settings.requestTimeout = timeout;
    settings.maxConnections = maxConnections;
    kolvex::ApiClient::Configure(settings);
  }

  // Steps frames (with a little real time between them, for the network) until the predicate
  // holds; false when the patience ran out. While the backend client has an operation in flight
  // a frame of 20 ms of game time takes 5 ms of real time at the least, so that a game-time delay
  // the game gives an answer (a rematch offer's 1 to 3 s) holds on a busy machine too.
  template <class Predicate>
  bool PumpUntil(Predicate predicate) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!predicate()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      app->Frame(0.02f);
      std::this_thread::sleep_for(std::chrono::milliseconds(kolvex::ApiClient::RequestsInFlight() > 0 ? 5 : 1));
    }
    return true;
  }

  // Steps `count` frames, giving the network a moment before each.
  void PumpFrames(int count) {
    for (int i = 0; i < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      app->Frame(0.02f);
    }
  }

  std::string SettingsFileText() {
    app->settings().Flush();
    return ReadText(app->settings().path());
  }

  ScratchFolder scratch;
  std::shared_ptr<platform::FileCredentialStore> credentials =
      std::make_shared<platform::FileCredentialStore>(scratch.path() / "credentials");
  std::shared_ptr<FixedDevice> device = std::make_shared<FixedDevice>();
  std::unique_ptr<engine::Application> app = std::make_unique<engine::Application>(
      engine::ApplicationOptions::InFolder(scratch.path()));
};

}  // namespace kolvex_test
