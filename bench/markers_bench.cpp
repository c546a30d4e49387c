// What the opponent markers cost a race frame: the same Server race on track 001 (the player
// chasing as Tail, so the edge arrow is on; the opponent's Head run and the personal-best ghost
// from the seed runs; the race camera, the car presentation, the HUD and the duel's screens)
// built with and without the markers' track-scene extension, one frame of 1/30 s at a time.
// Two stretches: the countdown (the name tags over the opponent and the ghost test their view
// and cast their line every frame) and the race, with the race camera held looking back down the
// track in both builds (so the opponent, ahead, is off screen and the arrow follows it every
// frame). The player does not drive, so both builds play the very same frames. The collision
// tree's first build (done by the first physics query of a scene) happens before the timed
// frames in both builds. Counter "marker_frames": the share of the timed frames in which a tag
// or the arrow showed.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/stored_settings.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/paths.h"
#include "engine/physics/physics.h"
#include "engine/scene.h"
#include "engine/transform.h"
#include "engine/ui/graphic.h"
#include "kolvex.pb.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_scene.h"
#include "race/race_timer.h"
#include "race/replay.h"
#include "race/screens/duel_screens.h"
#include "race/screens/opponent_markers.h"
#include "race/track_loading.h"
#include "race/track_scene.h"
#include "vehicle/car_movement.h"
#include "vehicle/presentation/car_presentation.h"
#include "vehicle/presentation/follow_camera.h"

namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 30;
constexpr int kTimedFrames = 120;

std::shared_ptr<kolvex::ReplayDto> SeedRun(const std::string& role, const std::string& driver,
                                           bool lead) {
  const fs::path folder = engine::Paths::ResourceFolder() / "replays" / role;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(driver + "_001_", 0) != 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    kolvex::Replay run;
    run.Read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    auto dto = std::make_shared<kolvex::ReplayDto>();
    dto->set_trackid("001");
    dto->set_laptime(run.time);
    dto->set_racecompleted(run.time > 0);
    dto->set_lead(lead);
    dto->set_data(body);
    return dto;
  }
  return nullptr;
}

// One timed frame, kept out of line so that a profiler can be told to count it alone
// (valgrind --tool=callgrind --toggle-collect='*TimedFrame*').
[[gnu::noinline]] void TimedFrame(engine::Application& app) { app.Frame(kFrame); }

// The graphics that show when a marker does: the arrow and the two tags' plates.
std::vector<engine::Ref<engine::Graphic>> MarkerGraphics() {
  std::vector<engine::Ref<engine::Graphic>> out;
  for (const char* path : {"OpponentMarkers/IndicatorArea/OpponentIndicator",
                           "OpponentMarkers/OpponentName/Panel/PanelBottom",
                           "OpponentMarkers/GhostName/Panel/PanelBottom"}) {
    engine::GameObject* o = engine::GameObject::Find(path);
    if (engine::Graphic* g = o ? o->GetComponent<engine::Graphic>() : nullptr) out.emplace_back(g);
  }
  return out;
}

// range(0): 1 with the markers; range(1): 0 the countdown, 1 the race.
void BM_RaceFrame(benchmark::State& state) {
  const bool markers = state.range(0) != 0;
  const bool racing = state.range(1) != 0;
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);
  const fs::path data =
      fs::temp_directory_path() / ("kolvex-markers-bench-" + std::to_string(::getpid()));
  fs::remove_all(data);
  auto app = std::make_unique<engine::Application>(engine::ApplicationOptions::InFolder(data));
  kolvex::RegisterTrackScenes();
  std::vector<int> extensions{kolvex::RegisterTrackPresentation(), kolvex::RegisterRaceScene(),
                              kolvex::AddDuelScreensToTracks()};
  if (markers) extensions.push_back(kolvex::AddOpponentMarkersToTracks());
  kolvex::StoredSettings::ResetCache();
  kolvex::StoredSettings::SetGameMode(kolvex::kServerMode);
  kolvex::DuelSession& duel = kolvex::DuelSession::Instance();
  duel.ResetDuel();
  duel.SetUser(nullptr);  // no player: no tutorial lessons
  duel.playerLeads = duel.playerLeadsFirst = false;
  auto opponent = std::make_shared<kolvex::OpponentDto>();
  opponent->set_playername("Ronja");
  duel.opponent = opponent;
  duel.SetOpponentLeadReplayDto(SeedRun("lead", "Ronja", true));
  duel.SetOpponentTailReplayDto(SeedRun("tail", "Ronja", false));
  duel.SetPersonalBestReplayDto(SeedRun("lead", "Tavi", true));
  kolvex::TrackLoading::activeTrackSceneNumber = "001";
  engine::SceneManager::LoadScene("tracks/001_Canyon.scene");
  app->Frame(kFrame);
  app->Frame(kFrame);  // the race's set-up
  kolvex::RaceTimer* timer = kolvex::RaceTimer::Latest();
  if (!timer || !kolvex::Race::Latest()->opponentCar) {
    state.SkipWithError("the race did not set up");
    return;
  }
  kolvex::Race& race = *kolvex::Race::Latest();
  if (racing) {
    // The countdown takes a few seconds; a race that has not started in a minute never will.
    for (int i = 0; !timer->raceStarted && i < 1800; ++i) app->Frame(kFrame);
    if (!timer->raceStarted) {
      state.SkipWithError("the race did not start");
      return;
    }
    for (int i = 0; i < 60; ++i) app->Frame(kFrame);  // the opponent is on its way
    race.followCamera->SetEnabled(false);
    engine::Transform& camera = race.followCamera->transform();
    const engine::Vector3 at = race.car->transform().position() + engine::Vector3(0, 2.5f, 0);
    camera.SetPositionAndRotation(at, engine::LookRotation(-race.car->transform().forward()));
  } else {
    for (int i = 0; i < 15; ++i) app->Frame(kFrame);  // the intro has begun
  }
  engine::Physics::Raycast(engine::Vector3(0, 100, 0), engine::kDown);
  const std::vector<engine::Ref<engine::Graphic>> graphics = MarkerGraphics();
  int shown = 0;
  for (auto _ : state) {
    TimedFrame(*app);
    for (const engine::Ref<engine::Graphic>& g : graphics) {
      if (g && g->isActiveAndEnabled()) {
        ++shown;
        break;
      }
    }
  }
  state.counters["marker_frames"] =
      benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kAvgIterations);
  for (int id : extensions) kolvex::RemoveTrackSceneExtension(id);
  app.reset();
  duel.ResetDuel();
  duel.opponent.reset();
  fs::remove_all(data);
}
BENCHMARK(BM_RaceFrame)
    ->ArgNames({"markers", "racing"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(kTimedFrames)
    ->Repetitions(9)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
