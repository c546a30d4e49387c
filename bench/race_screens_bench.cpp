// One headless frame of a "Server" race on track 001, 12 s after the start signal, with the
// duel's screens on the track scene (the race HUD with its gearbox display, the results overlay)
// against the same race without them: six cars (the player driven by the autoplay's hands on the
// on-screen buttons, the opponent's recorded run, the personal-best ghost, the three off-road
// preview cars), the race camera and the car presentation in both. The opponent's runs are seed
// runs from resources/replays; nothing goes to a backend.
//
// - BM_RaceFrame/screens:0 and /screens:1: the track scene built without and with the screens.
// - BM_RaceFrameScreensPaired: one scene with the screens, measured in alternating blocks of
//   frames with the screens' objects active and inactive, so both halves see the same stretch
//   of the race and the same load on the machine; "ratio" is with / without.
// Counters of the runs with the screens: texts written per frame ("text_writes") and writes that
// left a text as it was ("idle_writes"; a screen writes a text only when it changes, so 0).

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/autoplay.h"
#include "backend/api_client.h"
#include "core/stored_settings.h"
#include "core/tracks.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui/text.h"
#include "race/duel_session.h"
#include "race/race_scene.h"
#include "race/race_timer.h"
#include "race/screens/duel_screens.h"
#include "race/track_loading.h"
#include "race/track_scene.h"
#include "seed_runs.h"
#include "vehicle/presentation/car_presentation.h"

namespace {

namespace fs = std::filesystem;
using kolvex_bench::SeedFile;
using kolvex_bench::SeedRun;

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kRaceTime = 12.0f;

// A race of track 001 raced by the autoplay's hands to 12 s, with or without the screens.
class RaceBed {
 public:
  explicit RaceBed(bool screens)
      : data_(fs::temp_directory_path() / ("kolvex-race-frame-bench-" + std::to_string(::getpid()))) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    fs::remove_all(data_);
    app_ = std::make_unique<engine::Application>(engine::ApplicationOptions::InFolder(data_));
    kolvex::RegisterTrackScenes();
    extensions_ = {kolvex::RegisterTrackPresentation(), kolvex::RegisterRaceScene()};
    if (screens) extensions_.push_back(kolvex::AddDuelScreensToTracks());
    kolvex_bench::PrepareSeedDuel();
    kolvex::TrackLoading::activeTrackSceneNumber = "001";
    engine::SceneManager::LoadScene(kolvex::Tracks::Get().Find("001")->scene.scenePath);
    pilot_ = std::make_unique<kolvex::app::AutoplayPilot>(*app_);
    for (int frame = 0; frame < 60 * 60 && !AtMeasuredMoment(); ++frame) Frame();
    if (engine::GameObject* hud = engine::GameObject::Find("RaceUICanvas")) hud->GetComponentsInChildren(texts_, true);
    for (engine::Text* t : texts_) last_[t] = {t->writes(), t->text()};
  }
  ~RaceBed() {
    pilot_->ReleaseAll();
    for (int id : extensions_) kolvex::RemoveTrackSceneExtension(id);
    kolvex::ApiClient::Configure({});
    pilot_.reset();
    app_.reset();
    fs::remove_all(data_);
  }

  bool AtMeasuredMoment() const {
    const kolvex::RaceTimer* timer = kolvex::RaceTimer::Latest();
    return timer && timer->raceStarted && timer->currentTime >= kRaceTime;
  }
  bool Racing() const {
    const kolvex::RaceTimer* timer = kolvex::RaceTimer::Latest();
    return timer && timer->inProgress;
  }
  bool hasHud() const { return !texts_.empty(); }

  // One frame as the game steps it: the hands on the buttons, then the frame.
  void Frame() {
    pilot_->Step();
    app_->Frame(kFrame);
  }

  // After a frame: the HUD's texts written and how many of those writes changed nothing.
  void CountWrites() {
    for (engine::Text* t : texts_) {
      auto& [count, text] = last_[t];
      const int written = t->writes() - count;
      writes_ += written;
      // A frame's writes beyond the one change it may bring.
      idleWrites_ += std::max(0, written - (t->text() != text ? 1 : 0));
      count = t->writes();
      text = t->text();
    }
    ++frames_;
  }
  void Report(benchmark::State& state) const {
    state.counters["text_writes"] = frames_ > 0 ? static_cast<double>(writes_) / static_cast<double>(frames_) : 0;
    state.counters["idle_writes"] = static_cast<double>(idleWrites_);
  }

 private:
  fs::path data_;
  std::unique_ptr<engine::Application> app_;
  std::vector<int> extensions_;
  std::unique_ptr<kolvex::app::AutoplayPilot> pilot_;
  std::vector<engine::Text*> texts_;
  std::map<engine::Text*, std::pair<int, std::string>> last_;
  int64_t writes_ = 0, idleWrites_ = 0, frames_ = 0;
};

void BM_RaceFrame(benchmark::State& state) {
  const bool screens = state.range(0) != 0;
  RaceBed bed(screens);
  if (!bed.Racing()) {
    state.SkipWithError("the race did not get to 12 s");
    return;
  }
  if (screens && !bed.hasHud()) {
    state.SkipWithError("no HUD in the scene");
    return;
  }
  for (auto _ : state) {
    bed.Frame();
    state.PauseTiming();
    bed.CountWrites();
    state.ResumeTiming();
  }
  bed.Report(state);
}
// 0: the race alone; 1: with the duel's screens. 600 frames each: 10 s of the race from 12 s on.
BENCHMARK(BM_RaceFrame)->ArgName("screens")->Arg(0)->Arg(1)->Iterations(600)->Repetitions(8)
    ->Unit(benchmark::kMicrosecond);

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_RaceFrameScreensPaired(benchmark::State& state) {
  constexpr int kBlock = 20;   // frames per block
  constexpr int kSettle = 2;   // frames after a switch that are not counted
  constexpr int kBlocks = 60;  // 1200 frames: 20 s of the race from 12 s on
  RaceBed bed(true);
  std::vector<engine::GameObject*> screens;
  for (const char* name : {"RaceUICanvas", "RaceUI", "RaceResults"}) {
    if (engine::GameObject* o = engine::GameObject::Find(name)) screens.push_back(o);
  }
  if (!bed.Racing() || screens.size() != 3) {
    state.SkipWithError("no race at 12 s with its screens");
    return;
  }
  double with = 0, without = 0;
  int withFrames = 0, withoutFrames = 0;
  for (auto _ : state) {
    for (int block = 0; block < kBlocks; ++block) {
      const bool on = block % 2 == 0;
      for (engine::GameObject* o : screens) o->SetActive(on);
      for (int frame = 0; frame < kBlock; ++frame) {
        const double start = ThreadSeconds();
        bed.Frame();
        const double took = ThreadSeconds() - start;
        if (frame < kSettle) continue;
        (on ? with : without) += took;
        ++(on ? withFrames : withoutFrames);
      }
    }
  }
  state.counters["with_us"] = 1e6 * with / withFrames;
  state.counters["without_us"] = 1e6 * without / withoutFrames;
  state.counters["ratio"] = (with / withFrames) / (without / withoutFrames);
}
BENCHMARK(BM_RaceFrameScreensPaired)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace
