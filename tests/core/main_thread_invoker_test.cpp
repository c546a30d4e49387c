/*
 * Checks when posted actions run. Work given to MainThreadInvoker waits in a queue until app.Frame
 * drains it, and a delay is counted in game time or in real time depending on the call. The tests
 * step the frames by hand with fixed lengths, so they can state the frame or time at which an
 * action is due. Separate tests cover the real-time Invoker and the newest-instance lookup of
 * LightComponentSingleton.
 */
#include "core/main_thread_invoker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "core/invoker.h"
#include "engine/application.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace kolvex {
namespace {

class InvokerTest : public ::testing::Test {
 protected:
  engine::Application app;
  // Members are built in the order they are declared, so app exists before Instance() is called.
  // Keep this one second.
  MainThreadInvoker& invoker = MainThreadInvoker::Instance();
};

TEST_F(InvokerTest, InstanceIsMadeOnceAndSurvivesSceneLoads) {
  EXPECT_EQ(&MainThreadInvoker::Instance(), &invoker);
  EXPECT_EQ(invoker.gameObject().name(), "kolvex::MainThreadInvoker");
  engine::SceneRegistry::Register("scenes/Empty.scene", [](engine::Scene&) {});
  engine::SceneManager::LoadScene("Empty");
  app.Frame(0.02f);
  EXPECT_EQ(&MainThreadInvoker::Instance(), &invoker);
  engine::SceneRegistry::Unregister("scenes/Empty.scene");
}

TEST_F(InvokerTest, PostsFromFourThreadsAllRunInOrderPerThread) {
  constexpr int kThreads = 4, kPerThread = 5000;
  // Needs no lock: the workers only post, and the actions that write here run inside app.Frame on
  // the thread that also reads it.
  std::vector<std::pair<int, int>> ran;
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the workers start. What is
    // captured by reference stays alive until the join below.
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) invoker.Invoke([&ran, t, i] { ran.emplace_back(t, i); });
    });
  }
  // The workers spin until this is set, so all of them exist before the first post and their posts
  // overlap.
  go = true;
  // Drain while the workers post, as the game does.
  for (int frame = 0; frame < 100000 && static_cast<int>(ran.size()) < kThreads * kPerThread; ++frame) {
    app.Frame(0.016f);
    std::this_thread::yield();
  }
  for (auto& th : threads) th.join();
  // No post can arrive after the join, so this drain takes whatever is left. The loop above has a
  // frame limit, so a lost action shows as a wrong size here and not as a hang.
  app.Frame(0.016f);
  ASSERT_EQ(ran.size(), static_cast<size_t>(kThreads * kPerThread));
  std::map<int, int> next;
  // A thread's entry in next starts at 0, so its numbers must run 0, 1, 2 and so on. Order between
  // threads is left open.
  for (auto [t, i] : ran) {
    EXPECT_EQ(i, next[t]) << "thread " << t;
    next[t] = i + 1;
  }
}

TEST_F(InvokerTest, ActionPostedDuringDrainRunsAtNextDrain) {
  std::vector<uint64_t> frames;
  invoker.Invoke([&] {
    frames.push_back(engine::Time::frameCount());
    // Posted during the drain of frame 1, so it has to wait for frame 2. If a drain also took new
    // work, an action that posts itself again would never let the frame end.
    invoker.Invoke([&] { frames.push_back(engine::Time::frameCount()); });
    invoker.InvokeInvoke([&] { frames.push_back(engine::Time::frameCount()); });
  });
  app.RunFrames(3, 0.02f);
  EXPECT_EQ(frames, (std::vector<uint64_t>{1, 2, 2}));
}

TEST_F(InvokerTest, DelayedInvokeWithZeroDelayRunsOneDrainAfterTheWrapper) {
  uint64_t ranAt = 0;
  invoker.Invoke([&] { ranAt = engine::Time::frameCount(); }, 0.0f);
  app.Frame(0.02f);  // drain 1 runs the wrapper
  // 0 still means "not run", as the first frame is number 1.
  EXPECT_EQ(ranAt, 0u);
  app.Frame(0.02f);  // drain 2 runs the action
  EXPECT_EQ(ranAt, 2u);
}

TEST_F(InvokerTest, DelayedInvokeWaitsInGameTimeAndFreezesAtTimeScaleZero) {
  bool ran = false;
  invoker.Invoke([&] { ran = true; }, 0.1f);
  engine::Time::SetTimeScale(0);
  app.RunFrames(50, 0.02f);
  EXPECT_FALSE(ran);
  engine::Time::SetTimeScale(1);
  // Four steps make 0.08, short of 0.1. Three more make 0.14, which leaves room for the frame that
  // starts the wait.
  app.RunFrames(4, 0.02f);
  EXPECT_FALSE(ran);
  app.RunFrames(3, 0.02f);
  EXPECT_TRUE(ran);
}

TEST_F(InvokerTest, ARealTimeDelayRunsOnWhileTheGameIsFrozen) {
  uint64_t ranAt = 0;
  invoker.InvokeAfterRealTime([&] { ranAt = engine::Time::frameCount(); }, 0.1f);
  engine::Time::SetTimeScale(0);
  app.Frame(0.02f);  // the drain starts the wait
  app.RunFrames(4, 0.02f);
  EXPECT_EQ(ranAt, 0u) << "0.08 s of real time";
  // The action comes in frame 6 or 7, since the summed float steps may fall just short of 0.1.
  app.RunFrames(2, 0.02f);
  EXPECT_GT(ranAt, 0u);
  EXPECT_LE(ranAt, 7u);
  engine::Time::SetTimeScale(1);
}

TEST_F(InvokerTest, AThrowingActionDoesNotStopTheBatchOrTheQueue) {
  int ran = 0;
  invoker.Invoke([] { throw std::runtime_error("bad action"); });
  invoker.Invoke([&] { ++ran; });
  // An empty action must neither throw out of the drain nor block what follows it.
  invoker.Invoke(nullptr);
  app.Frame(0.02f);
  invoker.Invoke([&] { ++ran; });
  app.Frame(0.02f);
  EXPECT_EQ(ran, 2);
}

TEST_F(InvokerTest, RealTimeInvokerFiresWhilePausedAtFirstFrameAtOrAfterItsTime) {
  app.Frame(0.02f);
  const float calledAt = engine::Time::realtimeSinceStartup();
  float firedAt = -1;
  Invoker::InvokeDelayed([&] { firedAt = engine::Time::realtimeSinceStartup(); }, 1.5f);
  engine::Time::SetTimeScale(0);
  app.RunFrames(200, 0.01f);
  ASSERT_GE(firedAt, 0);
  EXPECT_GE(firedAt, calledAt + 1.5f - 1e-4f);
  // The action can be late by up to one step of 0.01; 1e-4 covers rounding in the summed clock.
  EXPECT_LT(firedAt, calledAt + 1.5f + 0.01f + 1e-4f);
}

TEST_F(InvokerTest, RealTimeInvokerInTheFirstFrameCountsFromStartUp) {
  float firedAt = -1;
  Invoker::InvokeDelayed([&] { firedAt = engine::Time::realtimeSinceStartup(); }, 0.1f);
  app.RunFrames(20, 0.02f);
  EXPECT_NEAR(firedAt, 0.1f, 0.021f);
}

TEST_F(InvokerTest, LightSingletonLatestFollowsTheNewestLivingInstance) {
  struct Track : LightComponentSingleton<Track> {};
  EXPECT_EQ(Track::Latest(), nullptr);
  auto& older = engine::GameObject::Create("a").AddComponent<Track>();
  auto& newer = engine::GameObject::Create("b").AddComponent<Track>();
  EXPECT_EQ(Track::Latest(), &newer);
  // The older one goes first on purpose: its end must not clear a Latest() that already points to
  // the newer one.
  engine::DestroyImmediate(older.gameObject());
  EXPECT_EQ(Track::Latest(), &newer);
  engine::DestroyImmediate(newer.gameObject());
  EXPECT_EQ(Track::Latest(), nullptr);
}

}  // namespace
}  // namespace kolvex
