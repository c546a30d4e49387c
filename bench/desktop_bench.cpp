// The window's frame: a Local race on track 001 against the seed run Mika_001, played by the
// autoplay's pilot with fixed 1/60 s frames to 12 s after the start signal (six cars: the
// player, the opponent, the ghost and their three tilt-rig twins; the HUD), then timed frame by
// frame at render scale 1 in a 1280 x 720 window: the frame (game, drawing, UI), the swap and
// the GPU's finish. /meshes draws the cars and the gantry with their OBJ meshes, /boxes the same
// scene with the look's stand-in boxes. BM_DesktopSmokeFrame adds a burnout's cloud at the player
// car's rear wheels (the asphalt smoke's size and lifetime, 16 puffs a frame: about 1,500 alive,
// some 18 screens deep) at render scale 0.5, drawn unthinned (/fill:0) or within the look's
// budget of screens of puffs.
//
// Needs a display: run under `xvfb-run -a -s "-screen 0 1280x720x24"` (with Mesa's llvmpipe,
// LP_NUM_THREADS=4 for comparable figures); without one the benchmarks are skipped.
//
// BM_DesktopSnapshot times a window-sized two-sample snapshot of that race (see below).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/autoplay.h"
#include "app/desktop/desktop_look.h"
#include "app/desktop/desktop_runner.h"
#include "app/desktop/desktop_presenter.h"
#include "app/desktop/desktop_window.h"
#include "app/desktop/gl.h"
#include "app/desktop/gl_textures.h"
#include "app/game_scenes.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/quality_settings.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "platform/services.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "vehicle/car_movement.h"

namespace {

namespace fs = std::filesystem;
using kolvex::app::DesktopPresenter;
using kolvex::app::DesktopWindow;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kRaceSeconds = 12.0f;

struct DesktopRace {
  fs::path data;
  std::unique_ptr<DesktopWindow> window;
  std::unique_ptr<engine::Application> app;
  DesktopPresenter* presenter = nullptr;
  std::unique_ptr<kolvex::app::AutoplayPilot> pilot;
  std::string error;

  // `fill` < 0: the look's own budget of screens of puffs.
  DesktopRace(bool meshes, float renderScale, float fill = -1) {
    engine::Log::SetConsoleEnabled(false);
    data = fs::temp_directory_path() / ("kolvex-desktop-bench-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    // The seed run the Local race is raced against.
    for (const auto& entry : fs::directory_iterator(engine::Paths::ResourcePath("replays/lead"))) {
      if (entry.path().filename().string().rfind("Mika_001_", 0) == 0) {
        fs::copy_file(entry.path(), data / entry.path().filename());
      }
    }
    window = std::make_unique<DesktopWindow>();
    if (!window->Open("Kolvex bench", kWidth, kHeight, &error)) return;
    window->SetSwapInterval(0);
    engine::ApplicationOptions options = engine::ApplicationOptions::InFolder(data);
    options.headless = false;
    app = std::make_unique<engine::Application>(std::move(options));
    presenter = &app->GetSystem<DesktopPresenter>();
    kolvex::app::DesktopLook look = kolvex::app::DesktopLook::Load();
    if (fill >= 0) look.particleFill = fill;
    if (!presenter->Attach(*window, look)) {
      error = "the scene programs do not build";
      return;
    }
    presenter->sceneAssets().models.enabled = meshes;
    engine::Screen::SetSize(kWidth, kHeight);
    kolvex::app::RegisterGameScenes();

    kolvex::app::AutoplayOptions flowOptions;
    flowOptions.mode = "Local";
    flowOptions.track = "001";
    flowOptions.frameSeconds = kFrame;
    std::ostringstream out;
    kolvex::app::Autoplay flow(*app, flowOptions, out);
    flow.SetFrameStepper([this] {
      Step();
      const kolvex::RaceTimer* timer = kolvex::RaceTimer::Latest();
      return !(timer && timer->inProgress && timer->currentTime >= kRaceSeconds);
    });
    flow.Run();
    const kolvex::RaceTimer* timer = kolvex::RaceTimer::Latest();
    if (!timer || !timer->inProgress) {
      error = "the race did not reach " + std::to_string(kRaceSeconds) + " s: " + flow.failure() + out.str();
      return;
    }
    pilot = std::make_unique<kolvex::app::AutoplayPilot>(*app);
    // The resolution asked for, whatever the stored setting chose.
    auto full = std::make_shared<engine::RenderPipelineAsset>();
    full->name = "Bench";
    full->renderScale = renderScale;
    engine::QualitySettings::SetRenderPipeline(full);
  }

  ~DesktopRace() {
    pilot.reset();
    app.reset();
    window.reset();
    // The device services made on the way (the credential file, analytics) belong to the folder
    // that goes now: the benchmarks after this one make their own.
    platform::Services::Reset();
    std::error_code ec;
    fs::remove_all(data, ec);
  }

  void Step() {
    app->Frame(kFrame);
    window->Swap();
    glFinish();
  }
};

void BM_DesktopRaceFrame(benchmark::State& state) {
  const bool meshes = state.range(0) != 0;
  const float scale = static_cast<float>(state.range(1)) / 100.0f;
  if (!kolvex::app::DisplayAvailable()) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  DesktopRace race(meshes, scale);
  if (!race.error.empty()) {
    state.SkipWithError(race.error.c_str());
    return;
  }
  for (auto _ : state) {
    race.pilot->Step();
    race.Step();
  }
  state.counters["scene_items"] = race.presenter->drawnSceneItems();
  state.counters["race_s"] = kolvex::RaceTimer::Latest() ? kolvex::RaceTimer::Latest()->currentTime : 0;
}

BENCHMARK(BM_DesktopRaceFrame)
    ->ArgNames({"meshes", "scale"})
    ->Args({1, 100})
    ->Args({0, 100})
    ->Args({1, 50})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(240);

void BM_DesktopSmokeFrame(benchmark::State& state) {
  if (!kolvex::app::DisplayAvailable()) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  DesktopRace race(true, 0.5f, static_cast<float>(state.range(0)));
  const kolvex::Race* controller = kolvex::Race::Latest();
  kolvex::CarMovement* car = controller ? controller->car.get() : nullptr;
  if (!race.error.empty() || !car) {
    state.SkipWithError(race.error.empty() ? "no player car" : race.error.c_str());
    return;
  }
  engine::GameObject& cloud = engine::GameObject::Create("SmokeAsphalt");
  cloud.transform().SetParent(&car->transform(), false);
  cloud.transform().SetLocalPosition({0, 0.1f, -1.4f});
  auto& smoke = cloud.AddComponent<engine::ParticleSystem>();
  smoke.emission.rateOverTime = 0;
  smoke.main.startLifetime = 1.6f;
  smoke.main.startSize = 1.4f;
  // The cloud up to its steady size before the timing.
  for (int i = 0; i < 100; ++i) {
    smoke.Emit(16);
    race.pilot->Step();
    race.Step();
  }
  for (auto _ : state) {
    smoke.Emit(16);
    race.pilot->Step();
    race.Step();
  }
  // The cloud as the race camera last saw it.
  const kolvex::app::ParticleField& field = race.presenter->sceneAssets().particles;
  std::vector<float> quads;
  const engine::Camera* camera = engine::Camera::main();
  const kolvex::app::ParticleField::Cloud seen =
      camera ? field.Build(*camera, quads, race.presenter->look().particleFill) : kolvex::app::ParticleField::Cloud{};
  state.counters["puffs"] = static_cast<double>(field.liveCount());
  state.counters["screens"] = seen.screens;
  state.counters["kept"] = seen.kept;
}

BENCHMARK(BM_DesktopSmokeFrame)->ArgNames({"fill"})->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(240);

// A snapshot as the settings screen takes its showroom's: the race camera rendered once into a
// new window-sized, two-sample render texture with 32-bit depth, read back into a new texture,
// the render texture then released, and a frame drawn (which lets its buffers go). /spares:1 as
// the window does (the next snapshot takes over the last one's buffers), /spares:0 with no
// spares kept, as each snapshot was before.
void BM_DesktopSnapshot(benchmark::State& state) {
  if (!kolvex::app::DisplayAvailable()) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  DesktopRace race(true, 0.5f);
  engine::Camera* camera = engine::Camera::main();
  if (!race.error.empty() || !camera) {
    state.SkipWithError(race.error.empty() ? "no race camera" : race.error.c_str());
    return;
  }
  kolvex::app::GlTextures& textures = race.presenter->textures();
  if (state.range(0) == 0) textures.SetSpareBudget(0);
  double snapshotSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto texture = engine::RenderTexture::Create(kWidth, kHeight, 32, engine::RenderTextureFormat::ARGB32);
    texture->antiAliasing = 2;
    texture->Create();
    const std::shared_ptr<engine::RenderTexture> previous = camera->targetTexture();
    camera->SetTargetTexture(texture);
    camera->Render();
    camera->SetTargetTexture(previous);
    engine::RenderTexture::SetActive(texture);
    auto still = engine::Texture2D::Create(kWidth, kHeight);
    still->ReadPixels(engine::Rect(0, 0, kWidth, kHeight), 0, 0);
    still->Apply();
    engine::RenderTexture::SetActive(nullptr);
    snapshotSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    texture->Release();
    race.Step();
  }
  state.counters["snapshot_ms"] = benchmark::Counter(snapshotSeconds * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["spare_mb"] = static_cast<double>(textures.spareBytes()) / (1 << 20);
}

BENCHMARK(BM_DesktopSnapshot)->ArgNames({"spares"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
