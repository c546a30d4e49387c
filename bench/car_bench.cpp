// The car's cost: one physics step of one car, and a whole 60 s race at 50 Hz of the six cars a
// race holds (the player's, the opponent's and the ghost played back from recorded runs, and the
// three tilt-rig twins mirroring them), with the cars' presentation and without it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/physics/collider.h"
#include "engine/transform.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/replay.h"
#include "vehicle/car_factory.h"
#include "vehicle/car_movement.h"
#include "vehicle/driving_input.h"

namespace {

using engine::Vector3;
using kolvex::CarAssets;
using kolvex::CarFactory;
using kolvex::CarMovement;
using kolvex::CarParts;

constexpr float kDt = 0.02f;
constexpr float kSide = 400.0f;  // the square circuit's side (m)

const CarAssets& Assets() {
  static const CarAssets assets = CarAssets::Load("Kestrel");
  return assets;
}

void Box(const char* name, const Vector3& center, const Vector3& size, const char* layer,
         const char* material) {
  engine::GameObject& o = engine::GameObject::Create(name);
  o.transform().SetPosition(center);
  o.SetLayer(engine::LayerMask::NameToLayer(layer));
  auto& box = o.AddComponent<engine::BoxCollider>();
  box.SetSize(size);
  if (*material) box.SetSharedMaterial(engine::PhysicMaterial::Named(material));
}

// A wide asphalt plate with the corners of a square circuit, walls outside the corners and a
// dirt field beside it.
void BuildTrack() {
  Box("Asphalt", {0, -0.5f, 0}, {1200, 1, 1200}, "Ground", "Asphalt");
  Box("Dirt", {0, -0.5f, 900}, {1200, 1, 600}, "Ground", "Dirt");
  const float h = kSide * 0.5f + 40.0f;
  for (const Vector3& c : {Vector3(h, 1, h), Vector3(-h, 1, h), Vector3(h, 1, -h), Vector3(-h, 1, -h)}) {
    Box("Wall", c, {20, 2, 20}, "Obstacle", "");
  }
}

// Corner k of the circuit, anticlockwise seen from above, starting at the start line's corner.
Vector3 Corner(int k) {
  const float h = kSide * 0.5f;
  static const Vector3 corners[4] = {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}};
  return corners[((k % 4) + 4) % 4];
}

// A recorded run around the circuit at a steady speed, sampled at 10 Hz.
std::shared_ptr<const kolvex::Replay> CircuitRun(float speed, float duration) {
  auto run = std::make_shared<kolvex::Replay>();
  run->samplesPerSecond = 10;
  run->sampleInterval = 0.1f;
  run->time = duration;
  run->finished = true;
  for (float t = 0; t <= duration; t += 0.1f) {
    float along = std::fmod(speed * t, 4 * kSide);
    const int leg = static_cast<int>(along / kSide);
    along -= static_cast<float>(leg) * kSide;
    const Vector3 a = Corner(leg), b = Corner(leg + 1);
    kolvex::ReplayPoint p;
    p.position = a + (b - a) * (along / kSide) + Vector3(0, 0.02f, 0);
    p.rotation = engine::LookRotation(b - a, engine::kUp);
    p.time = t;
    p.forward = true;
    run->points.push_back(p);
  }
  return run;
}

// The test driver: full throttle toward the next corner, lifting off when far off its line.
struct Driver {
  int next = 1;
  kolvex::DrivingInputSnapshot Steer(const CarMovement& car) {
    const engine::Transform& t = car.transform();
    Vector3 to = Corner(next) - t.position();
    to.y = 0;
    if (engine::Magnitude(to) < 30.0f) ++next;
    const float angle = engine::SignedAngle(t.forward(), to, engine::kUp);
    return {std::abs(angle) < 35.0f, false, engine::Clamp(angle / 25.0f, -1.0f, 1.0f)};
  }
};

struct RaceScene {
  std::unique_ptr<engine::Application> app;
  CarMovement* player = nullptr;
  kolvex::RaceTimer* timer = nullptr;
  kolvex::DrivingInput* input = nullptr;

  explicit RaceScene(CarParts parts = CarParts::WithPresentation)
      : app(std::make_unique<engine::Application>()) {
    engine::Log::SetConsoleEnabled(false);
    BuildTrack();
    engine::GameObject& raceObject = engine::GameObject::Create("Race");
    auto& race = raceObject.AddComponent<kolvex::Race>();
    race.settings = Assets().gameplaySettings;
    timer = &raceObject.AddComponent<kolvex::RaceTimer>();
    timer->settings = Assets().gameplaySettings;
    input = &engine::GameObject::Create("DrivingInput").AddComponent<kolvex::DrivingInput>();

    const Vector3 start = Corner(0) + Vector3(0, 0.05f, 0);
    const engine::Quaternion facing = engine::LookRotation(Corner(1) - Corner(0), engine::kUp);
    player = &CarFactory::Create(Assets(), start + Vector3(-4, 0, 0), facing, "Car", parts);
    player->SetupForDriving();
    race.car = *player;
    CarMovement& opponent = CarFactory::Create(Assets(), start + Vector3(4, 0, 0), facing, "OpponentCar", parts);
    opponent.SetupForReplay(CircuitRun(30, 70), false);
    CarMovement& ghost = CarFactory::Create(Assets(), start, facing, "Ghost", parts);
    ghost.SetupForReplay(CircuitRun(28, 70), false);
    const CarMovement* real[3] = {player, &opponent, &ghost};
    for (int i = 0; i < 3; ++i) {
      CarMovement& twin = CarFactory::Create(Assets(), Vector3(-500.0f + 10.0f * static_cast<float>(i), 0.05f, 500),
                                             engine::Identity(), "OffroadCar", parts);
      twin.SetupForTilting(const_cast<CarMovement&>(*real[i]));
    }
    race.opponentCar = opponent;
    race.ghostCar = ghost;
    app->Frame(kDt);
    timer->Reset(3.0f);
  }
};

// One physics step of a car cruising on asphalt: its own step (ground sampling, steering,
// forces, both sweeps), without the engine's integration.
void BM_CarPhysicsStep(benchmark::State& state) {
  RaceScene scene;
  Driver driver;
  while (!scene.timer->inProgress) scene.app->Frame(kDt);
  for (int i = 0; i < 250; ++i) {
    scene.input->lastInput = driver.Steer(*scene.player);
    scene.app->Frame(kDt);
  }
  for (auto _ : state) scene.player->SimulateStep();
  benchmark::DoNotOptimize(scene.player->totalForce);
}
BENCHMARK(BM_CarPhysicsStep);

// A whole 20 ms frame (one physics step) with the player's car alone on the circuit: its step,
// its wheels' probes and the engine's integration, its per-frame work and the frame loop.
void BM_OneCarFrame(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  BuildTrack();
  engine::GameObject& raceObject = engine::GameObject::Create("Race");
  auto& race = raceObject.AddComponent<kolvex::Race>();
  race.settings = Assets().gameplaySettings;
  auto& timer = raceObject.AddComponent<kolvex::RaceTimer>();
  auto& input = engine::GameObject::Create("DrivingInput").AddComponent<kolvex::DrivingInput>();
  CarMovement& car = CarFactory::Create(Assets(), Corner(0) + Vector3(0, 0.05f, 0),
                                        engine::LookRotation(Corner(1) - Corner(0), engine::kUp), "Car");
  car.SetupForDriving();
  race.car = car;
  app.Frame(kDt);
  timer.Reset(3.0f);
  Driver driver;
  while (!timer.inProgress) app.Frame(kDt);
  for (int i = 0; i < 250; ++i) {
    input.lastInput = driver.Steer(car);
    app.Frame(kDt);
  }
  for (auto _ : state) {
    input.lastInput = driver.Steer(car);
    app.Frame(kDt);
  }
}
BENCHMARK(BM_OneCarFrame);

// The 3,000 frames of 20 ms (one physics step each) from the green light, with the player
// driving the circuit. Kept out of line so that a profiler can be told to count this alone
// (valgrind --tool=callgrind --toggle-collect='*DriveRace60s*').
[[gnu::noinline]] void DriveRace60s(RaceScene& scene) {
  Driver driver;
  for (int frame = 0; frame < 3000; ++frame) {
    scene.input->lastInput = driver.Steer(*scene.player);
    scene.app->Frame(kDt);
  }
}

void SixCarRace60s(benchmark::State& state, CarParts parts) {
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<RaceScene>(parts);
    while (!scene->timer->inProgress) scene->app->Frame(kDt);
    state.ResumeTiming();
    DriveRace60s(*scene);
    state.PauseTiming();
    benchmark::DoNotOptimize(scene->player->speed);
    // Where the player's car ended up: a change to the physics shows here first.
    const Vector3 end = scene->player->transform().position();
    state.counters["end_x"] = end.x;
    state.counters["end_z"] = end.z;
    scene.reset();
    state.ResumeTiming();
  }
  state.counters["realtime_factor"] =
      benchmark::Counter(60.0, benchmark::Counter::kIsIterationInvariantRate);
}

// The whole frame loop for the six cars as a race has them, presentation included.
void BM_SixCarRace60s(benchmark::State& state) { SixCarRace60s(state, CarParts::WithPresentation); }
BENCHMARK(BM_SixCarRace60s)->Unit(benchmark::kMillisecond);

// The same race with cars built without their presentation: the car physics and the frame loop.
void BM_SixCarRace60sPhysicsOnly(benchmark::State& state) {
  SixCarRace60s(state, CarParts::PhysicsOnly);
}
BENCHMARK(BM_SixCarRace60sPhysicsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
