// One second of race sound through the stereo mixer, as the desktop's audio queue asks for it:
// the Local race of track 001 against the seed run Mika_001, driven by the autoplay to 12 s
// into the race and held there, mixed in 60 blocks of a 60 Hz frame at 48 kHz (every clip is
// resampled) with the audio positions advanced between blocks as frames do. The second is the
// heaviest a race has: both cars slide across dirt into a wall (every loop of both cars, skids,
// dirt and scrape, plays at 0.7) and each second opens with an exhaust pop and an obstacle hit
// on both cars. Side by side in one run: everything (/0), the engine-sound synthesizers alone
// (/1: the sources muted) and the clip voices alone (/2: the synthesizers switched off).
// Counters: the voices heard at the second's start, the sources and synthesizers enabled.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "app/autoplay.h"
#include "app/game_scenes.h"
#include "engine/application.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/engine_sound.h"
#include "engine/audio/stereo_mixer.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "race/race_timer.h"
#include "vehicle/presentation/collision_sounds.h"
#include "vehicle/presentation/exhaust_sounds.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int kBlocks = 60;

// The race of Local 001 against Mika_001, stopped 12 s after the start signal.
struct RaceAt12s {
  fs::path data;
  std::unique_ptr<engine::Application> app;
  bool ready = false;

  RaceAt12s() : data(fs::temp_directory_path() / ("kolvex-audio-bench-" + std::to_string(::getpid()))) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    fs::remove_all(data);
    fs::create_directories(data);
    for (const auto& entry : fs::directory_iterator(engine::Paths::ResourceFolder() / "replays" / "lead")) {
      if (entry.path().filename().string().rfind("Mika_001_", 0) == 0) {
        fs::copy_file(entry.path(), data / entry.path().filename());
      }
    }
    app = std::make_unique<engine::Application>(engine::ApplicationOptions::InFolder(data));
    kolvex::app::RegisterGameScenes();
    std::ostringstream out;
    kolvex::app::AutoplayOptions options;
    options.mode = "Local";
    options.track = "001";
    kolvex::app::Autoplay autoplay(*app, options, out);
    autoplay.SetFrameStepper([this] {
      app->Frame(1.0f / 60);
      const kolvex::RaceTimer* timer = kolvex::RaceTimer::Latest();
      if (timer && timer->inProgress && timer->currentTime >= 12) {
        ready = true;
        return false;  // the flow ends here; the scene stays as it is
      }
      return true;
    });
    autoplay.Run();
  }
  ~RaceAt12s() {
    kolvex::app::UnregisterGameScenes();
    app.reset();
    fs::remove_all(data);
  }

};

void BM_MixRaceSecond(benchmark::State& state) {
  RaceAt12s race;
  if (!race.ready) {
    state.SkipWithError("the race did not reach 12 s");
    return;
  }
  const int part = static_cast<int>(state.range(0));
  const std::vector<kolvex::ExhaustSounds*> exhausts = engine::FindObjectsOfType<kolvex::ExhaustSounds>();
  const std::vector<kolvex::CollisionSounds*> hits = engine::FindObjectsOfType<kolvex::CollisionSounds>();
  for (engine::EngineSound* e : engine::FindObjectsOfType<engine::EngineSound>()) e->SetEnabled(part != 2);
  for (engine::AudioSource* s : engine::FindObjectsOfType<engine::AudioSource>()) {
    s->mute = part == 1;
    if (s->loop) {
      s->SetVolume(0.7f);
      if (!s->isPlaying()) s->Play();
    }
  }

  engine::StereoMixer mixer(kRate);
  std::vector<float> block(2 * kRate / 60);
  auto second = [&] {
    for (kolvex::ExhaustSounds* e : exhausts) e->PlayBigPop();
    for (kolvex::CollisionSounds* c : hits) c->PlayHit(1, c->hitSoundsObstacle);
    for (int b = 0; b < kBlocks; ++b) {
      mixer.Mix(block);
      benchmark::DoNotOptimize(block.data());
      engine::AudioSystem::Get().BeginFrame();  // the positions move on by the frame's time
    }
  };
  second();  // every clip rendered once, before the clock runs
  mixer.Mix(block);
  for (auto _ : state) second();
  for (kolvex::ExhaustSounds* e : exhausts) e->PlayBigPop();
  for (kolvex::CollisionSounds* c : hits) c->PlayHit(1, c->hitSoundsObstacle);
  mixer.Mix(block);
  state.counters["voices"] = mixer.voicesHeard();
  state.counters["sources"] = static_cast<double>(engine::AudioSystem::Get().sources.size());
  state.counters["engines"] = static_cast<double>(engine::AudioSystem::Get().engineSounds.size());
}
BENCHMARK(BM_MixRaceSecond)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
