// Physics queries and the step on the largest authored track, with Bullet's own closest-hit ray
// test on the same collision world for comparison.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/transform.h"
#include "race/track_scene.h"

namespace {

using namespace engine;

constexpr float kRayLength = 10.0f;

// One application with the largest track built, and ray origins above its road.
struct TrackWorld {
  std::unique_ptr<Application> app;
  std::vector<glm::vec3> origins;

  TrackWorld() {
    Log::SetConsoleLevel(LogLevel::Error);
    app = std::make_unique<Application>();
    std::string error;
    auto track = kolvex::LoadTrackFile(std::filesystem::path(KOLVEX_RESOURCE_DIR) / "tracks" / "003_Quarry.json", &error);
    if (!track) throw std::runtime_error(error);
    kolvex::BuildTrackScene(*track);
    app->Frame(0.02f);
    // Points over the road ribbons, spread along the whole track.
    for (const kolvex::TrackPiece& p : track->ground) {
      for (size_t i = 0; i < p.vertices.size(); i += 3) origins.push_back(p.vertices[i] + glm::vec3(0.3f, 3.0f, 0.2f));
    }
  }
};

// Each benchmark run builds its own world and lets it go at its end: only one application may
// exist at a time, and the benchmarks after these make their own.

void BM_RaycastNearest(benchmark::State& state) {
  TrackWorld w;
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    RaycastHit hit;
    hits += Physics::Raycast(w.origins[i], {0, -1, 0}, hit, kRayLength, kDefaultRaycastLayers);
    benchmark::DoNotOptimize(hit);
    if (++i == w.origins.size()) i = 0;
  }
  state.counters["hitRate"] = benchmark::Counter(static_cast<double>(hits) / state.iterations());
}
BENCHMARK(BM_RaycastNearest);

void BM_BulletRawRayTest(benchmark::State& state) {
  TrackWorld w;
  const PhysicsWorld& pw = PhysicsWorld::Get();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    glm::vec3 point;
    const glm::vec3& o = w.origins[i];
    hits += pw.RawClosestRayTest(o, o + glm::vec3(0, -kRayLength, 0), &point);
    benchmark::DoNotOptimize(point);
    if (++i == w.origins.size()) i = 0;
  }
  state.counters["hitRate"] = benchmark::Counter(static_cast<double>(hits) / state.iterations());
}
BENCHMARK(BM_BulletRawRayTest);

// The car's overlap test: 24 rays along the edges of its body box, against the ground layer.
void BM_BoxSweep24Rays(benchmark::State& state) {
  TrackWorld w;
  const int ground = LayerMask::GetMask("Ground");
  const glm::vec3 half(0.95f, 0.45f, 2.2f);
  size_t i = 0;
  for (auto _ : state) {
    const glm::vec3 c = w.origins[i] + glm::vec3(0, -2.7f, 0);  // the box straddles the road
    int found = 0;
    for (int axis = 0; axis < 3; ++axis) {
      for (int k = 0; k < 8; ++k) {
        glm::vec3 corner(k & 1 ? half.x : -half.x, k & 2 ? half.y : -half.y, k & 4 ? half.z : -half.z);
        glm::vec3 dir(0.0f);
        dir[axis] = corner[axis] > 0 ? -1.0f : 1.0f;
        RaycastHit hit;
        found += Physics::Raycast(c + corner, dir, hit, 2 * half[axis], ground);
      }
    }
    benchmark::DoNotOptimize(found);
    if (++i == w.origins.size()) i = 0;
  }
}
BENCHMARK(BM_BoxSweep24Rays);

// One physics step of six cars (a body, a box and four wheel springs each) on the track.
void BM_IntegrationStepSixBodies(benchmark::State& state) {
  TrackWorld w;
  for (int n = 0; n < 6; ++n) {
    GameObject& car = GameObject::Create("Car" + std::to_string(n));
    car.transform().SetPosition(w.origins[10 + n * 40] + glm::vec3(0, -2.0f, 0));
    auto& rb = car.AddComponent<Rigidbody>();
    rb.SetMass(1200);
    car.AddComponent<BoxCollider>().SetSize({1.9f, 0.9f, 4.4f});
    const glm::vec3 corners[4] = {{-0.8f, -0.2f, 1.3f}, {0.8f, -0.2f, 1.3f}, {-0.8f, -0.2f, -1.3f}, {0.8f, -0.2f, -1.3f}};
    for (const glm::vec3& c : corners) {
      GameObject& wheel = GameObject::Create("Wheel", car.transform());
      wheel.transform().SetLocalPosition(c);
      auto& wc = wheel.AddComponent<WheelCollider>();
      wc.SetRadius(0.33f);
      wc.SetSuspensionDistance(0.25f);
      wc.SetSuspensionSpring({35000, 4000, 0.5f});
    }
  }
  w.app->RunFrames(100, 0.02f);
  PhysicsWorld& pw = PhysicsWorld::Get();
  for (auto _ : state) pw.Simulate(0.02f);
}
BENCHMARK(BM_IntegrationStepSixBodies);

}  // namespace
