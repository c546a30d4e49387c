/*
 * Times single calls of the engine's math functions: curve evaluation, quaternion and Euler
 * conversions, look rotation and Perlin noise. Each benchmark fills its input tables before the
 * timed loop, from generators with fixed seeds, then walks them with a wrapping index. Results go
 * through DoNotOptimize, since the compiler could otherwise drop calls whose value is unused. The
 * benchmarks share no state, so they can run alone or in any order.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/animation_curve.h"
#include "engine/math.h"
#include "engine/perlin.h"
#include "engine/random.h"

namespace {

using namespace engine;

// A tuning-style response curve: eight keys with mixed tangents.
AnimationCurve EightKeyCurve() {
  return AnimationCurve({{0.0f, 0.0f, 0.0f, 2.0f},
                         {0.1f, 0.3f, 1.5f, 1.5f},
                         {0.25f, 0.5f, 1.0f, 1.0f},
                         {0.4f, 0.6f, 0.5f, 0.5f},
                         {0.55f, 0.8f, 1.0f, 1.0f},
                         {0.7f, 0.85f, 0.2f, 0.2f},
                         {0.85f, 0.95f, 0.5f, 0.5f},
                         {1.0f, 1.0f, 0.0f, 0.0f}});
}

// Inputs drawn up front so the loop measures the call, not the generator.
std::vector<float> Times(int n) {
  Random random(1);
  std::vector<float> times(n);
  // The range reaches 0.1 past the curve's first and last keys at 0 and 1, so lookups outside the
  // keys are timed too, as are Slerp factors outside 0 to 1.
  for (float& t : times) t = random.Range(-0.1f, 1.1f);
  return times;
}

std::vector<Quaternion> Rotations(int n) {
  Random random(2);
  std::vector<Quaternion> rotations(n);
  for (Quaternion& q : rotations) q = random.rotation();
  return rotations;
}

void BM_CurveEvaluate8Keys(benchmark::State& state) {
  const AnimationCurve curve = EightKeyCurve();
  const std::vector<float> times = Times(1024);
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index without a division and works only because 1024 is a power of two:
    // 1023 & 1023 is 1023, then 1024 & 1023 is 0. Change the table size and the mask together.
    benchmark::DoNotOptimize(curve.Evaluate(times[i++ & 1023]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveEvaluate8Keys);

void BM_QuaternionSlerp(benchmark::State& state) {
  const std::vector<Quaternion> rotations = Rotations(1024);
  const std::vector<float> times = Times(1024);
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = i++ & 1023;
    // Each rotation is paired with its neighbour, and the last, 1023, with 0.
    benchmark::DoNotOptimize(Slerp(rotations[k], rotations[(k + 1) & 1023], times[k]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuaternionSlerp);

void BM_Euler(benchmark::State& state) {
  Random random(3);
  std::vector<Vector3> angles(1024);
  for (Vector3& a : angles) {
    a = Vector3(random.Range(-180.0f, 180.0f), random.Range(0.0f, 360.0f), random.Range(-90.0f, 90.0f));
  }
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Euler(angles[i++ & 1023]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Euler);

void BM_EulerAngles(benchmark::State& state) {
  const std::vector<Quaternion> rotations = Rotations(1024);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(EulerAngles(rotations[i++ & 1023]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EulerAngles);

void BM_LookRotation(benchmark::State& state) {
  Random random(4);
  std::vector<Vector3> directions(1024);
  for (Vector3& d : directions) d = random.onUnitSphere();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(LookRotation(directions[i++ & 1023], kUp));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookRotation);

void BM_PerlinNoise(benchmark::State& state) {
  const std::vector<float> times = Times(1024);
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = i++ & 1023;
    // Scaling spreads the inputs over about -10 to 110, across many noise cells. Taking y seven
    // entries further on keeps the points off the diagonal x = y.
    benchmark::DoNotOptimize(PerlinNoise(times[k] * 100.0f, times[(k + 7) & 1023] * 100.0f));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PerlinNoise);

}  // namespace
