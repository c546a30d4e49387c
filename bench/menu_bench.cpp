// The upgrade screen per frame: at rest, and in the middle of tab switches (every frame runs the
// title's slide and fade, the tab's arrow and alpha, the part picture's cross-slide or the bars'
// growth; the switch itself is counted in its frame). Target: a frame mid switch costs at most
// twice one at rest.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "frontend/upgrade_menu.h"
#include "platform/analytics.h"
#include "platform/services.h"
#include "race/duel_session.h"

namespace {

namespace fs = std::filesystem;

// A player as the backend makes one, with blueprints to spare so every tab can be upgraded.
kolvex::UserDto Player() {
  kolvex::UserDto user;
  user.set_displayname("Bench");
  user.set_money(5000);
  kolvex::CarDto* car = user.add_cardto();
  car->set_name("Roadster");
  car->set_acceleration(7.4f);
  car->set_topspeed(64.0f);
  car->set_grip(1.05f);
  car->set_suspensionslevel(6);
  car->set_suspensionsblueprints(40);
  car->set_suspensionsblueprintsrequired(30);
  car->set_enginelevel(5);
  car->set_engineblueprints(40);
  car->set_engineblueprintsrequired(25);
  car->set_gearboxlevel(5);
  car->set_gearboxblueprints(10);
  car->set_gearboxblueprintsrequired(25);
  car->mutable_suspensionsupgradestats()->set_handling(0.01f);
  car->mutable_engineupgradestats()->set_topspeed(0.5f);
  car->mutable_gearboxupgradestats()->set_acceleration(0.1f);
  return user;
}

class UpgradeScreen {
 public:
  UpgradeScreen() : app_(engine::ApplicationOptions::InFolder(scratch_.path)) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    platform::Services::Reset();
    platform::Services::SetAnalytics(std::make_shared<platform::RecordingAnalytics>());
    kolvex::DuelSession::Instance().SetUser(std::make_shared<const kolvex::UserDto>(Player()));
    kolvex::RegisterUpgradeScene();
    engine::SceneManager::LoadScene("Upgrade");
    app_.RunFrames(60, kDt);  // everything at rest
    menu_ = engine::FindObjectOfType<kolvex::UpgradeMenu>();
  }
  ~UpgradeScreen() {
    kolvex::DuelSession::Instance().SetUser(nullptr);
    platform::Services::Reset();
  }

  void Frame() { app_.Frame(kDt); }
  // The next tab (suspension, engine, gearbox, and round again).
  void SwitchTab() {
    switch (++tab_ % 3) {
      case 0:
        menu_->OnSuspensionsClicked();
        break;
      case 1:
        menu_->OnEngineClicked();
        break;
      default:
        menu_->OnGearboxClick();
        break;
    }
  }
  bool ready() const { return menu_ != nullptr; }

  static constexpr float kDt = 1.0f / 60;

 private:
  // The data folder, gone with the screen.
  struct Scratch {
    fs::path path = fs::temp_directory_path() / ("kolvex-menu-bench-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(path); }
    ~Scratch() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };

  Scratch scratch_;
  engine::Application app_;
  kolvex::UpgradeMenu* menu_ = nullptr;
  int tab_ = 0;
};

void BM_UpgradeFrameAtRest(benchmark::State& state) {
  UpgradeScreen screen;
  if (!screen.ready()) {
    state.SkipWithError("no upgrade screen");
    return;
  }
  for (auto _ : state) screen.Frame();
}
BENCHMARK(BM_UpgradeFrameAtRest)->Unit(benchmark::kMicrosecond);

void BM_UpgradeFrameMidTabSwitch(benchmark::State& state) {
  UpgradeScreen screen;
  if (!screen.ready()) {
    state.SkipWithError("no upgrade screen");
    return;
  }
  const int every = static_cast<int>(state.range(0));
  int frame = 0;
  for (auto _ : state) {
    if (frame++ % every == 0) screen.SwitchTab();
    screen.Frame();
  }
}
// A new tab every 36 frames (the 0.6 s the switch animates at 60 frames a second: every frame is
// inside one), and every 8 (a player tapping through the tabs).
BENCHMARK(BM_UpgradeFrameMidTabSwitch)->Arg(36)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
