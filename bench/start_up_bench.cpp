// What the way from the start-up scene to the main menu costs for a returning player (a stored
// name, the basic tutorial done) against the real devbackend on loopback: "Initial" loaded (as at
// start-up, with no screen before it), its login, the shop fetch it starts, the player's skin,
// the held load of "MainMenu" (the showroom's car stand built) and the menu's first frame; beside
// the two requests alone (`ApiClient.Login`,
// then `ApiClient.GetShop` until the shop is in the duel session) with the same frames stepped
// while waiting. Frames are stepped back to back (1/60 s of game time each); times are
// wall-clock.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/game_scenes.h"
#include "backend/api_client.h"
#include "core/stored_settings.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "frontend/main_menu.h"
#include "platform/credential_store.h"
#include "platform/device.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "support/devbackend_process.h"

namespace {

namespace fs = std::filesystem;

class BenchDevice final : public platform::Device {
 public:
  std::string uniqueIdentifier() const override { return "00112233445566778899aabbccddeeff"; }
  std::string appVersion() const override { return "0.1.0"; }
  std::string platformName() const override { return "Linux"; }
  int systemMemorySize() const override { return 8192; }
  bool internetReachable() const override { return true; }
};

// An application in a folder of its own, the devbackend beside it, and a player past the
// tutorial who has claimed today's reward (so the menu opens without its panel).
class StartUpBench {
 public:
  StartUpBench() {
    std::string pattern = (fs::temp_directory_path() / "kolvex-start-up-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    testsupport::DevbackendProcess::Options options;
    options.db = folder_ / "backend.db";
    options.logLevel = "error";
    server_ = std::make_unique<testsupport::DevbackendProcess>(options);
    app_ = std::make_unique<engine::Application>(engine::ApplicationOptions::InFolder(folder_ / "data"));
    platform::Services::SetCredentials(std::make_shared<platform::FileCredentialStore>(folder_ / "data" / "credentials"));
    platform::Services::SetDevice(std::make_shared<BenchDevice>());
    kolvex::ApiClient::Settings settings;
    settings.backendBaseUrl = server_->baseUrl();
    kolvex::ApiClient::Configure(settings);
    kolvex::StoredSettings::SetString(kolvex::keys::kPlayerName, "Bench");
    kolvex::StoredSettings::SetGameMode(kolvex::kServerMode);
    kolvex::app::RegisterGameScenes();
    bool done = false;
    kolvex::ApiClient::Login([&](const kolvex::UserDto&) { done = true; }, [&](const std::string&) { done = true; });
    Pump([&] { return done; });
    kolvex::UserDto flags;
    flags.set_basictutorialdone(true);
    done = false;
    kolvex::ApiClient::UpdateUser(flags, [&](const kolvex::UserDto&) { done = true; },
                                  [&](const std::string&) { done = true; });
    Pump([&] { return done; });
    done = false;
    kolvex::ApiClient::ClaimDailyReward([&](const kolvex::UserDto&) { done = true; },
                                        [&](const std::string&) { done = true; });
    Pump([&] { return done; });
  }
  ~StartUpBench() {
    kolvex::ApiClient::Configure({});
    kolvex::app::UnregisterGameScenes();
    app_.reset();
    platform::Services::Reset();
    server_.reset();
    std::error_code error;
    fs::remove_all(folder_, error);
  }

  // Steps frames until `done`; false when 30 s of real time passed first.
  template <class Done>
  bool Pump(const Done& done, int64_t* frames = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The clock is read every 256 frames: the wait's own cost stays out of the figures.
    for (uint32_t n = 1; !done(); ++n) {
      if (n % 256 == 0 && std::chrono::steady_clock::now() > deadline) return false;
      app_->Frame(1.0f / 60);
      if (frames) ++*frames;
    }
    return true;
  }

 private:
  fs::path folder_;
  std::unique_ptr<testsupport::DevbackendProcess> server_;
  std::unique_ptr<engine::Application> app_;
};

void BM_LoginAndShopBare(benchmark::State& state) {
  // Its own application, gone with it: only one may exist at a time, and the benchmarks after
  // this one make theirs.
  StartUpBench bench;
  kolvex::DuelSession& session = kolvex::DuelSession::Instance();
  int64_t frames = 0;
  for (auto _ : state) {
    session.SetShop(nullptr);
    bool loggedIn = false;
    kolvex::ApiClient::Login(
        [&](const kolvex::UserDto&) {
          loggedIn = true;
          kolvex::ApiClient::GetShop();
        },
        [&](const std::string&) { state.SkipWithError("login failed"); });
    if (!bench.Pump([&] { return loggedIn && session.shop() != nullptr; }, &frames)) {
      state.SkipWithError("no answer");
      break;
    }
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoginAndShopBare)->Unit(benchmark::kMillisecond)->UseRealTime();

// A scene with nothing in it, between two visits.
constexpr const char* kNothing = "BenchNothing";

void BM_InitialToMainMenu(benchmark::State& state) {
  StartUpBench bench;
  engine::SceneRegistry::Register("scenes/BenchNothing.scene", [](engine::Scene&) {});
  // The scene's name is looked at first, so the waits do not search the screens' objects each frame.
  const auto sceneIs = [](std::string_view name) { return engine::SceneManager::GetActiveScene().name() == name; };
  engine::SceneManager::LoadScene(kNothing);
  bench.Pump([&] { return sceneIs(kNothing); });
  int64_t frames = 0;
  for (auto _ : state) {
    engine::Ref<kolvex::MainMenu> menu;
    engine::SceneManager::LoadScene("Initial");
    if (!bench.Pump([&] { return sceneIs("Initial"); }, &frames) ||
        !bench.Pump(
            [&] {
              // Searched for once, then held.
              if (!menu && sceneIs("MainMenu")) menu = engine::FindObjectOfType<kolvex::MainMenu>();
              return menu && menu->hasStarted();
            },
            &frames)) {
      state.SkipWithError("the menu did not open");
      break;
    }
    state.PauseTiming();
    // The shop answer of this visit is not waited for by the hub, nor any request the menu
    // starts: they land before the next visit starts. Then the menu is torn down, so the next
    // visit starts as the game does, on "Initial" with no screen before it to take down.
    bench.Pump([] {
      return kolvex::DuelSession::Instance().shop() != nullptr && kolvex::ApiClient::RequestsInFlight() == 0;
    });
    kolvex::DuelSession::Instance().SetShop(nullptr);
    engine::SceneManager::LoadScene(kNothing);
    bench.Pump([&] { return sceneIs(kNothing); });
    state.ResumeTiming();
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  engine::SceneRegistry::Unregister("scenes/BenchNothing.scene");
}
BENCHMARK(BM_InitialToMainMenu)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
