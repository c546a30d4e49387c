/*
 * Steps coroutine routines and named timers through frames of fixed length and checks when they
 * run, wait and end. A routine starts on a Host component, runs at once to its first wait, and is
 * resumed by later frames until it finishes, throws, or loses its owner. Timers belong to a
 * component in the same way. Game time stops at time scale zero while real time goes on, and the
 * world's routine and timer counts show whether finished work was dropped.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/routine.h"
#include "engine/time.h"
#include "engine/world.h"

namespace engine {
namespace {

// Adds nothing of its own; the tests need only a concrete component to own routines and timers.
struct Host : Component {};

class RoutineTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the Application exists before host's object is
  // created.
  Application app;
  Host& host = GameObject::Create("host").AddComponent<Host>();
};

TEST_F(RoutineTest, RunsAtOnceToFirstWaitThenOncePerFrame) {
  std::vector<uint64_t> frames;
  // A coroutine lambda's captures live in the lambda object, not in the coroutine's frame. It is
  // named here so that it outlives the routine.
  auto r = [&]() -> Routine {
    for (int i = 0; i < 3; ++i) {
      frames.push_back(Time::frameCount());
      co_await NextFrame();
    }
  };
  host.StartRoutine(r());
  EXPECT_EQ(frames, (std::vector<uint64_t>{0}));
  app.RunFrames(5, 0.02f);
  EXPECT_EQ(frames, (std::vector<uint64_t>{0, 1, 2}));
  // The resume in frame 3 leaves the loop and finishes the routine, so none remains.
  EXPECT_EQ(app.world().routineCount(), 0u);
}

TEST_F(RoutineTest, GameSecondsFreezeAtTimeScaleZeroWhileRealSecondsFire) {
  bool game = false, real = false;
  host.StartRoutine(RoutineOf([&]() -> Routine {
    co_await Seconds(0.1);
    game = true;
  }));
  host.StartRoutine(RoutineOf([&]() -> Routine {
    co_await RealSeconds(0.1);
    real = true;
  }));
  Time::SetTimeScale(0);
  // These frames add up to 0.4 s of real time and no game time, so only the real wait can end.
  app.RunFrames(20, 0.02f);
  EXPECT_FALSE(game);
  EXPECT_TRUE(real);
  Time::SetTimeScale(1);
  // Four frames give 0.08 s of game time, short of 0.1; two more give 0.12, clear of rounding at
  // the boundary.
  app.RunFrames(4, 0.02f);
  EXPECT_FALSE(game);
  app.RunFrames(2, 0.02f);
  EXPECT_TRUE(game);
}

TEST_F(RoutineTest, UntilAndNestedRoutines) {
  bool ready = false;
  std::vector<std::string> steps;
  auto child = [&]() -> Routine {
    steps.push_back("child start");
    co_await Until([&] { return ready; });
    steps.push_back("child end");
  };
  auto parent = [&]() -> Routine {
    steps.push_back("parent start");
    co_await child();
    steps.push_back("parent end");
  };
  host.StartRoutine(parent());
  app.RunFrames(3, 0.02f);
  EXPECT_EQ(steps, (std::vector<std::string>{"parent start", "child start"}));
  ready = true;
  // The child's end resumes the parent within the same frame, with no extra frame of delay.
  app.Frame(0.02f);
  EXPECT_EQ(steps,
            (std::vector<std::string>{"parent start", "child start", "child end", "parent end"}));
}

TEST_F(RoutineTest, ExceptionInChildEndsTheChainAndIsLogged) {
  LogCapture log;
  bool after = false;
  auto child = []() -> Routine {
    co_await NextFrame();
    throw std::runtime_error("child failed");
  };
  host.StartRoutine(RoutineOf([&]() -> Routine {
    co_await child();
    after = true;
  }));
  app.RunFrames(3, 0.02f);
  // The exception surfaces at the parent's co_await, so the line after it never runs.
  EXPECT_FALSE(after);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "child failed"));
  EXPECT_EQ(app.world().routineCount(), 0u);
}

TEST_F(RoutineTest, StoppedByDestroyDeactivateAndStopRoutine) {
  struct Tracker {
    int* destroyed;
    // Runs when the coroutine's frame is destroyed, so the counter shows the moment a stopped
    // routine's locals are released.
    ~Tracker() { ++*destroyed; }
  };
  int destroyed = 0, ticks = 0;
  auto forever = [&]() -> Routine {
    Tracker t{&destroyed};
    for (;;) {
      ++ticks;
      co_await NextFrame();
    }
  };
  RoutineId id = host.StartRoutine(forever());
  app.RunFrames(2, 0.02f);
  host.StopRoutine(id);
  EXPECT_EQ(destroyed, 1) << "the frame and its locals go at once";
  EXPECT_FALSE(host.IsRoutineRunning(id));

  host.StartRoutine(forever());
  host.gameObject().SetActive(false);
  EXPECT_EQ(destroyed, 2);
  // Needed before the next start, because an inactive object refuses routines.
  host.gameObject().SetActive(true);

  host.StartRoutine(forever());
  const int before = ticks;
  Destroy(host.gameObject());
  app.Frame(0.02f);
  EXPECT_EQ(destroyed, 3);
  app.RunFrames(2, 0.02f);
  // Destroy takes effect during the frame, so one last tick is allowed but no more.
  EXPECT_LE(ticks, before + 1);
}

TEST_F(RoutineTest, RoutineMayDestroyItsOwnObject) {
  bool after = false;
  host.StartRoutine(RoutineOf([&]() -> Routine {
    co_await NextFrame();
    // The object dies while its routine is still executing. The body carries on to its next wait
    // and is not resumed from there; nothing may use host after this line.
    DestroyImmediate(host.gameObject());
    after = true;
    co_await NextFrame();
    ADD_FAILURE() << "resumed after its owner died";
  }));
  app.RunFrames(3, 0.02f);
  EXPECT_TRUE(after);
  EXPECT_EQ(app.world().routineCount(), 0u);
}

TEST_F(RoutineTest, StartOnInactiveObjectIsRefused) {
  LogCapture log;
  host.gameObject().SetActive(false);
  bool ran = false;
  // An id of 0 means that no routine was started.
  EXPECT_EQ(host.StartRoutine(RoutineOf([&]() -> Routine {
    ran = true;
    co_return;
  })), 0u);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "inactive"));
}

TEST_F(RoutineTest, NamedTimersRunInGameTimeAndTwiceWhenScheduledTwice) {
  int fired = 0;
  host.Invoke("Finish", 0.1f, [&] { ++fired; });
  host.Invoke("Finish", 0.1f, [&] { ++fired; });
  EXPECT_TRUE(host.IsInvoking("Finish"));
  Time::SetTimeScale(0);
  app.RunFrames(20, 0.02f);
  EXPECT_EQ(fired, 0);
  Time::SetTimeScale(1);
  // Six frames give 0.12 s of game time, enough for both 0.1 s timers, which share a name without
  // replacing each other.
  app.RunFrames(6, 0.02f);
  EXPECT_EQ(fired, 2);
  EXPECT_FALSE(host.IsInvoking("Finish"));

  // If the cancel failed, the added 100 would break the upper bound below.
  host.Invoke("Cancelled", 0.05f, [&] { fired += 100; });
  host.CancelInvoke("Cancelled");
  host.InvokeRepeating("Tick", 0, 0.04f, [&] { ++fired; });
  app.RunFrames(10, 0.02f);  // 0, 0.04, ..., 0.2 minus rounding: 5 or 6
  EXPECT_GE(fired, 2 + 5);
  EXPECT_LE(fired, 2 + 6);
  Destroy(host.gameObject());
  app.Frame(0.02f);
  const int after = fired;
  app.RunFrames(10, 0.02f);
  EXPECT_EQ(fired, after) << "timers die with their component";
}

TEST_F(RoutineTest, TimersCancelledBeforeAnyIsDueAreDroppedAtTheNextFrame) {
  // A screen that reschedules a long timer every frame and cancels the last one keeps one.
  for (int i = 0; i < 200; ++i) {
    host.CancelInvoke("Later");
    host.Invoke("Later", 10.0f, [] {});
    app.Frame(0.02f);
  }
  // The loop covers 200 * 0.02 = 4 s, so no 10 s timer comes due. Without early dropping, the
  // cancelled ones would still be counted.
  EXPECT_EQ(app.world().timerCount(), 1u);
  EXPECT_TRUE(host.IsInvoking("Later"));
}

}  // namespace
}  // namespace engine
