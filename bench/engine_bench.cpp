#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/main_thread_invoker.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace {

struct Idle : engine::Component {
  int ticks = 0;
  void Update() override { ++ticks; }
  void LateUpdate() override { ++ticks; }
  void FixedUpdate() override { ++ticks; }
};

struct Inert : engine::Component {};

// A frame of 1,000 components that each override Update, LateUpdate and FixedUpdate (one fixed
// step per frame); the figure per component is the time divided by the count.
void BM_FrameLoopIdleComponents(benchmark::State& state) {
  engine::Application app;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) engine::GameObject::Create("idle").AddComponent<Idle>();
  app.Frame(0.02f);
  for (auto _ : state) app.Frame(0.02f);
  state.counters["ns_per_component"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameLoopIdleComponents)->Arg(1000);

// The same with components that override nothing: the loop never calls them.
void BM_FrameLoopInertComponents(benchmark::State& state) {
  engine::Application app;
  for (int i = 0; i < 1000; ++i) engine::GameObject::Create("inert").AddComponent<Inert>();
  app.Frame(0.02f);
  for (auto _ : state) app.Frame(0.02f);
}
BENCHMARK(BM_FrameLoopInertComponents);

// Actions posted from 4 threads and drained by frames on this thread.
void BM_MainThreadInvokerFourThreads(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  auto& invoker = kolvex::MainThreadInvoker::Instance();
  constexpr int kThreads = 4;
  const int perThread = static_cast<int>(state.range(0));
  int64_t total = 0;
  for (auto _ : state) {
    std::atomic<int> ran{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < perThread; ++i) invoker.Invoke([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
      });
    }
    while (ran.load(std::memory_order_relaxed) < kThreads * perThread) app.Frame(0.001f);
    for (auto& th : threads) th.join();
    total += kThreads * perThread;
  }
  state.SetItemsProcessed(total);
  engine::Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_MainThreadInvokerFourThreads)->Arg(25000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
