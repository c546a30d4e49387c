// The presentation's cost per car per frame, beside the car's physics step in the same run: the
// per-frame work of one car's look, lights, flames, sound parts, tyre effects and skid marks and
// of the race camera that follows it; a whole frame with that work switched on and off; and the
// synthesizer rendering one frame's worth of samples.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/application.h"
#include "engine/audio/engine_sound.h"
#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "engine/render/tire_marks.h"
#include "engine/transform.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "vehicle/car_factory.h"
#include "vehicle/car_movement.h"
#include "vehicle/driving_input.h"
#include "vehicle/presentation/car_audio.h"
#include "vehicle/presentation/car_light.h"
#include "vehicle/presentation/car_presentation.h"
#include "vehicle/presentation/car_sound_part.h"
#include "vehicle/presentation/car_visual_effects.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/exhaust_fire_pivot.h"
#include "vehicle/presentation/exhaust_fires.h"
#include "vehicle/presentation/follow_camera.h"
#include "vehicle/presentation/presentation_assets.h"
#include "vehicle/presentation/tire_particles_shuriken.h"

namespace {

using engine::Vector3;
using kolvex::CarMovement;

constexpr float kDt = 0.02f;

const kolvex::CarAssets& Assets() {
  static const kolvex::CarAssets assets = kolvex::CarAssets::Load("Kestrel");
  return assets;
}

// One car driving a long asphalt straight with its skid marks and the race camera on it.
struct Scene {
  std::unique_ptr<engine::Application> app;
  CarMovement* car = nullptr;
  kolvex::RaceTimer* timer = nullptr;
  kolvex::DrivingInput* input = nullptr;
  kolvex::FollowCamera* camera = nullptr;
  kolvex::CarVisualEffects* effects = nullptr;
  // The car's presentation components and the scene's that work for it.
  std::vector<engine::Component*> parts;

  Scene() : app(std::make_unique<engine::Application>()) {
    engine::Log::SetConsoleEnabled(false);
    engine::GameObject& ground = engine::GameObject::Create("Asphalt");
    ground.transform().SetPosition({0, -0.5f, 1500});
    ground.SetLayer(engine::LayerMask::NameToLayer("Ground"));
    auto& box = ground.AddComponent<engine::BoxCollider>();
    box.SetSize({400, 1, 3200});
    box.SetSharedMaterial(engine::PhysicMaterial::Named("Asphalt"));

    engine::GameObject& raceObject = engine::GameObject::Create("Race");
    auto& race = raceObject.AddComponent<kolvex::Race>();
    race.settings = Assets().gameplaySettings;
    timer = &raceObject.AddComponent<kolvex::RaceTimer>();
    timer->settings = Assets().gameplaySettings;
    input = &engine::GameObject::Create("DrivingInput").AddComponent<kolvex::DrivingInput>();
    camera = &kolvex::CreateRaceCamera(kolvex::PresentationAssets::Current());
    race.followCamera = camera;

    car = &kolvex::CarFactory::Create(Assets(), {0, 0.05f, 0}, engine::Identity(), "Car");
    car->SetupForDriving();
    race.car = *car;
    car->GetComponent<kolvex::CarAudio>()->SetupForDriving();

    engine::GameObject& holder = engine::GameObject::Create("CarVisualEffects");
    auto& marks = holder.AddComponent<engine::TireMarks>();
    effects = &holder.AddComponent<kolvex::CarVisualEffects>();
    effects->asphalt = engine::PhysicMaterial::Named("Asphalt");
    effects->carStatsCommon = Assets().carStatsCommon;
    effects->skidMarksRenderer = marks;
    app->Frame(kDt);
    effects->SetCar(car);
    timer->Reset(camera->introDuration + 3);
    race.OnReset.Raise();

    Collect<kolvex::CarVisuals>();
    Collect<kolvex::CarLight>();
    Collect<kolvex::ExhaustFires>();
    Collect<kolvex::ExhaustFirePivot>();
    Collect<kolvex::CarAudio>();
    Collect<kolvex::CarSoundPart>();
    Collect<engine::EngineSound>();
    Collect<kolvex::TireParticlesShuriken>();
    Collect<engine::ParticleSystem>();
    parts.push_back(effects);
    parts.push_back(camera);

    // Through the countdown and into the race at speed, sliding a little.
    while (!timer->inProgress) app->Frame(kDt);
    for (int i = 0; i < 300; ++i) {
      input->lastInput = {true, false, i % 100 < 50 ? 0.4f : -0.4f};
      app->Frame(kDt);
    }
  }

  template <class T>
  void Collect() {
    std::vector<T*> found;
    car->gameObject().GetComponentsInChildren<T>(found, true);
    for (T* c : found) parts.push_back(c);
  }
};

// The per-frame work of one car's presentation (and the camera following it), called directly.
void BM_PresentationPerCarFrame(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    for (engine::Component* c : scene.parts) {
      if (c->isActiveAndEnabled()) c->Update();
    }
    for (engine::Component* c : scene.parts) {
      if (c->isActiveAndEnabled()) c->LateUpdate();
    }
  }
  state.counters["components"] = static_cast<double>(scene.parts.size());
}
BENCHMARK(BM_PresentationPerCarFrame);

// The same car's physics step, measured in the same scene for comparison.
void BM_PresentationCarPhysicsStep(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.car->SimulateStep();
  benchmark::DoNotOptimize(scene.car->totalForce);
}
BENCHMARK(BM_PresentationCarPhysicsStep);

// A whole 20 ms frame of that scene, with the presentation on (1) or switched off (0).
void BM_FrameWithPresentation(benchmark::State& state) {
  Scene scene;
  const bool on = state.range(0) != 0;
  for (engine::Component* c : scene.parts) c->SetEnabled(on);
  int frame = 0;
  for (auto _ : state) {
    scene.input->lastInput = {true, false, frame++ % 100 < 50 ? 0.4f : -0.4f};
    scene.app->Frame(kDt);
  }
}
BENCHMARK(BM_FrameWithPresentation)->Arg(0)->Arg(1);

// One frame's worth (20 ms at 44.1 kHz) of engine sound.
void BM_EngineSoundRender20ms(benchmark::State& state) {
  engine::Application app;
  auto& synth = engine::GameObject::Create("Engine").AddComponent<engine::EngineSound>();
  synth.SetRpm(5200);
  synth.SetGasPedalPressed(true);
  synth.SetCarSpeedKmh(140);
  synth.SetReverbPreset(state.range(0) ? engine::EngineReverbPreset::City : engine::EngineReverbPreset::Off);
  std::vector<float> out(882);
  for (auto _ : state) {
    synth.Render(out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_EngineSoundRender20ms)->Arg(0)->Arg(1);

}  // namespace
