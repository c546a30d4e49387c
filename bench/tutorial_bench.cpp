// What the tutorial costs a race frame: race 1 of a "Server" duel on the tutorial track (the
// player chasing as Tail; the opponent's seed runs; the race camera, the car presentation, the
// HUD, the duel's screens and the markers), played once by a player whose record says the basic
// tutorial is not done (the tutorial runs: its every-frame steps, the opponent car handed its run
// at GO) and once by one who has done it (the tutorial's object is off). The balloons of the
// countdown are closed as they open; the timed frames are race frames from 2 s after the start
// signal, one of 1/30 s at a time. The player does not drive, so both play the same frames.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_scenes.h"
#include "bench/seed_runs.h"
#include "core/stored_settings.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "kolvex.pb.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/track_loading.h"
#include "race/tutorial_controller.h"
#include "vehicle/car_movement.h"

namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 30;
constexpr int kTimedFrames = 120;

[[gnu::noinline]] void TimedFrame(engine::Application& app) { app.Frame(kFrame); }

// range(0): 1 with the tutorial running.
void BM_TutorialRaceFrame(benchmark::State& state) {
  const bool tutorial = state.range(0) != 0;
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);
  const fs::path data = fs::temp_directory_path() / ("kolvex-tutorial-bench-" + std::to_string(::getpid()));
  fs::remove_all(data);
  auto app = std::make_unique<engine::Application>(engine::ApplicationOptions::InFolder(data));
  kolvex::app::RegisterGameScenes();
  kolvex::StoredSettings::ResetCache();
  kolvex::StoredSettings::SetGameMode(kolvex::kServerMode);
  kolvex::DuelSession& duel = kolvex::DuelSession::Instance();
  auto user = std::make_shared<kolvex::UserDto>();
  user->set_displayname("Bench");
  user->set_basictutorialdone(!tutorial);
  duel.SetUser(user);
  duel.playerLeads = false;
  duel.ResetDuel();
  auto opponent = std::make_shared<kolvex::OpponentDto>();
  opponent->set_playername("Mika");
  duel.opponent = opponent;
  duel.SetOpponentLeadReplayDto(kolvex_bench::SeedRun(kolvex_bench::SeedFile("lead", "Mika", "051"), "lead-1"));
  duel.SetOpponentTailReplayDto(kolvex_bench::SeedRun(kolvex_bench::SeedFile("tail", "Ronja", "051"), "tail-2"));
  kolvex::TrackLoading::activeTrackSceneNumber = "051";
  engine::SceneManager::LoadScene("tracks/051_TrainingGround.scene");
  app->Frame(kFrame);
  app->Frame(kFrame);
  kolvex::RaceTimer* timer = kolvex::RaceTimer::Latest();
  if (!timer || !kolvex::Race::Latest()->opponentCar) {
    state.SkipWithError("the race did not set up");
    return;
  }
  // To the race: each balloon closed as it opens (at GO that is the throttle's part).
  for (int i = 0; i < 2000 && !(timer->raceStarted && engine::Time::timeScale() != 0); ++i) {
    kolvex::TutorialController* lessons = kolvex::TutorialController::Latest();
    if (engine::Time::timeScale() == 0 && lessons) lessons->OnGotItClicked();
    app->Frame(kFrame);
  }
  for (int i = 0; i < 60; ++i) app->Frame(kFrame);
  if (engine::Time::timeScale() == 0 || !kolvex::Race::Latest()->opponentCar->replay) {
    state.SkipWithError("the race is not running with the opponent on its run");
    return;
  }
  engine::Physics::Raycast(engine::Vector3(0, 100, 0), engine::kDown);
  for (auto _ : state) TimedFrame(*app);
  state.counters["tutorial_running"] = kolvex::TutorialController::Latest() &&
                                               kolvex::TutorialController::Latest()->isActiveAndEnabled()
                                           ? 1
                                           : 0;
  engine::Time::SetTimeScale(1);
  kolvex::app::UnregisterGameScenes();
  app.reset();
  duel.ResetDuel();
  duel.SetUser(nullptr);
  duel.opponent.reset();
  duel.playerLeads = duel.playerLeadsFirst = true;
  fs::remove_all(data);
}
BENCHMARK(BM_TutorialRaceFrame)
    ->ArgNames({"tutorial"})
    ->Args({0})
    ->Args({1})
    ->Iterations(kTimedFrames)
    ->Repetitions(9)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
