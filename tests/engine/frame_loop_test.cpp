/*
 * Drives an Application frame by frame and checks which component callbacks run, in what order,
 * and when objects are freed. Probe components write each callback as "id.Method" into a list
 * owned by the fixture, reached through g_calls. Tests usually clear that list after setup, run
 * one or more frames of a chosen length, and compare what was recorded. Frame lengths are passed
 * in, so no result depends on the real clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"

namespace engine {
namespace {

// Points at the running test's list and is null otherwise. Record then does nothing, so callbacks
// that come while the fixture is being torn down are dropped.
std::vector<std::string>* g_calls = nullptr;

void Record(const std::string& s) {
  if (g_calls) g_calls->push_back(s);
}

class Probe : public Component {
 public:
  // Read at the moment of each call. Outside a ConstructionScope, Awake and OnEnable run inside
  // AddComponent, before a test can set the id, and are recorded as "p".
  std::string id = "p";
  void Awake() override { Record(id + ".Awake"); }
  void OnEnable() override { Record(id + ".OnEnable"); }
  void Start() override { Record(id + ".Start"); }
  void FixedUpdate() override { Record(id + ".FixedUpdate"); }
  void Update() override {
    Record(id + ".Update");
    // Runs after the record is made, so an Update whose hook throws or destroys something is still
    // listed.
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { Record(id + ".LateUpdate"); }
  void OnGUI() override { Record(id + ".OnGUI"); }
  void OnDisable() override { Record(id + ".OnDisable"); }
  void OnDestroy() override { Record(id + ".OnDestroy"); }
  std::function<void()> onUpdate;
};

// A lower number runs earlier; -100 puts it ahead of a plain Probe.
class OrderedProbe : public Probe {
 public:
  int executionOrder() const override { return -100; }
};

class FrameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = &calls; }
  void TearDown() override { g_calls = nullptr; }
  std::vector<std::string> calls;
  // Declared after the list, so it is destroyed first.
  Application app;
};

TEST_F(FrameLoopTest, FrameOrderWithFixedSteps) {
  auto& p = GameObject::Create("probe").AddComponent<Probe>();
  EXPECT_EQ(calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
  calls.clear();

  app.Frame(0.02f);  // one fixed step per 0.02 s frame
  EXPECT_EQ(calls, (std::vector<std::string>{"p.Start", "p.FixedUpdate", "p.Update",
                                             "p.LateUpdate", "p.OnGUI"}));
  calls.clear();
  app.Frame(0.05f);  // two steps (0.04), 0.01 carried over
  EXPECT_EQ(calls, (std::vector<std::string>{"p.FixedUpdate", "p.FixedUpdate", "p.Update",
                                             "p.LateUpdate", "p.OnGUI"}));
  calls.clear();
  app.Frame(0.01f);  // the carry makes the third
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "p.FixedUpdate"), 1);
  (void)p;
}

TEST_F(FrameLoopTest, EqualFrameAndStepLengthsGiveOneStepEveryFrame) {
  GameObject::Create("probe").AddComponent<Probe>();
  app.Frame(0.02f);
  // 5000 frames make 100 seconds of game time, enough for a rounding error in the carried time to
  // build up and show as a frame with no step or with two.
  for (int i = 0; i < 5000; ++i) {
    calls.clear();
    app.Frame(0.02f);
    ASSERT_EQ(std::count(calls.begin(), calls.end(), "p.FixedUpdate"), 1) << "frame " << i;
  }
}

TEST_F(FrameLoopTest, ComponentCreatedDuringUpdateStartsBeforeItsFirstFixedStep) {
  auto& spawner = GameObject::Create("spawner").AddComponent<Probe>();
  spawner.id = "s";
  bool spawned = false;
  spawner.onUpdate = [&] {
    // The hook runs in every Update, but only one car is wanted.
    if (spawned) return;
    spawned = true;
    ConstructionScope scope;  // as a car factory would
    GameObject::Create("car").AddComponent<Probe>().id = "car";
  };
  app.Frame(0.02f);
  // Woken at once, not updated in the frame it was made in.
  auto awake = std::find(calls.begin(), calls.end(), "car.Awake");
  ASSERT_NE(awake, calls.end());
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "car.Update"), calls.end());
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "car.LateUpdate"), calls.end());
  calls.clear();
  app.Frame(0.02f);
  auto start = std::find(calls.begin(), calls.end(), "car.Start");
  auto fixed = std::find(calls.begin(), calls.end(), "car.FixedUpdate");
  ASSERT_NE(start, calls.end());
  ASSERT_NE(fixed, calls.end());
  // Both iterators point into the same unchanged list, so the smaller one is the earlier call.
  EXPECT_LT(start, fixed);
}

TEST_F(FrameLoopTest, ExecutionOrderThenCreationOrder) {
  GameObject::Create("a").AddComponent<Probe>().id = "a";
  GameObject::Create("b").AddComponent<Probe>().id = "b";
  // Created last but expected first, so creation order alone could not pass this test.
  GameObject::Create("first").AddComponent<OrderedProbe>().id = "first";
  // Drops the wake-up calls, which were recorded before the ids were set.
  calls.clear();
  app.Frame(0.02f);
  std::vector<std::string> updates;
  for (auto& c : calls) {
    if (c.ends_with(".Update")) updates.push_back(c);
  }
  EXPECT_EQ(updates, (std::vector<std::string>{"first.Update", "a.Update", "b.Update"}));
}

TEST_F(FrameLoopTest, NoFixedStepsAtTimeScaleZero) {
  GameObject::Create("probe").AddComponent<Probe>();
  Time::SetTimeScale(0);
  // Ten frames of 0.02 s add 0.2 s to the unscaled clocks, while game time stays at 0 and Update
  // still runs once per frame.
  app.RunFrames(10, 0.02f);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "p.FixedUpdate"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "p.Update"), 10);
  EXPECT_FLOAT_EQ(Time::time(), 0);
  EXPECT_NEAR(Time::realtimeSinceStartup(), 0.2f, 1e-5);
  EXPECT_NEAR(Time::unscaledTime(), 0.2f, 1e-5);
}

TEST_F(FrameLoopTest, InactiveObjectWakesAtFirstActivationAndDisabledComponentStartsWhenEnabled) {
  // Held on the heap so that it can be ended in the middle of the test, once the object is
  // inactive and has its component. Ending it then wakes nothing: Awake waits for the first
  // activation.
  ConstructionScope* scope = new ConstructionScope;
  auto& go = GameObject::Create("panel");
  go.SetActive(false);
  auto& p = go.AddComponent<Probe>();
  delete scope;
  app.Frame(0.02f);
  EXPECT_TRUE(calls.empty());
  go.SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
  // Disabled before any frame has run it while active, so its Start is still owed and comes after
  // it is enabled again.
  p.SetEnabled(false);
  calls.clear();
  app.Frame(0.02f);
  EXPECT_TRUE(calls.empty()) << "a disabled component neither starts nor updates";
  p.SetEnabled(true);
  app.Frame(0.02f);
  EXPECT_EQ(calls.front(), "p.OnEnable");
  EXPECT_EQ(calls[1], "p.Start");
}

TEST_F(FrameLoopTest, ConstructionScopeWakesAfterFieldsAreSet) {
  struct Reader : Component {
    int value = 0;
    // -1 means Awake has not run; 0 would mean it ran too early and saw the default value.
    int seenInAwake = -1;
    void Awake() override { seenInAwake = value; }
  };
  Reader* r;
  {
    ConstructionScope scope;
    r = &GameObject::Create("r").AddComponent<Reader>();
    r->value = 7;
    EXPECT_EQ(r->seenInAwake, -1);
  }
  EXPECT_EQ(r->seenInAwake, 7);
}

TEST_F(FrameLoopTest, DeferredDestroyKeepsObjectUntilEndOfFrameThenRefReadsNull) {
  auto& go = GameObject::Create("victim");
  auto& p = go.AddComponent<Probe>();
  // Parented to the victim, so it must go when the victim does, without a Destroy of its own.
  auto& child = GameObject::Create("child", go.transform());
  Ref<Probe> ref(p);
  Ref<GameObject> childRef(child);
  app.Frame(0.02f);
  calls.clear();
  p.onUpdate = [&] {
    Destroy(go);
    EXPECT_TRUE(ref) << "still alive within the frame";
  };
  app.Frame(0.02f);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(ref.get(), nullptr);
  // A dead Ref throws when used through the arrow, instead of reaching into freed memory.
  EXPECT_THROW(ref->Update(), NullReferenceError);
  // It still got this frame's late calls, then its disable and destroy.
  auto late = std::find(calls.begin(), calls.end(), "p.LateUpdate");
  auto disable = std::find(calls.begin(), calls.end(), "p.OnDisable");
  auto destroy = std::find(calls.begin(), calls.end(), "p.OnDestroy");
  ASSERT_NE(destroy, calls.end());
  // If LateUpdate had been skipped, its iterator would be the end of the list and this would fail
  // too.
  EXPECT_LT(late, disable);
  EXPECT_LT(disable, destroy);
  calls.clear();
  app.Frame(0.02f);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(GameObject::Find("victim"), nullptr);
}

// The end of a frame forgets the components that died in it: one made and destroyed before its
// first Start (still waiting for it) is freed then, and no later frame or message touches it.
TEST_F(FrameLoopTest, AComponentDestroyedBeforeItsStartIsForgottenWhenFreed) {
  auto& maker = GameObject::Create("maker").AddComponent<Probe>();
  maker.id = "maker";
  app.Frame(0.02f);
  Ref<Probe> made;
  maker.onUpdate = [&] {
    maker.onUpdate = nullptr;
    auto& p = GameObject::Create("made").AddComponent<Probe>();
    p.id = "made";
    made = Ref<Probe>(p);
    Destroy(p.gameObject());
  };
  app.Frame(0.02f);
  EXPECT_FALSE(made);
  calls.clear();
  app.Frame(0.02f);
  app.Pause(true);
  // rfind with position 0 matches only at the start of the text, which makes it a prefix test:
  // "made.Start" is caught and "maker.Update" is not.
  for (const std::string& call : calls) EXPECT_EQ(call.rfind("made.", 0), std::string::npos) << call;
  // Shows that the frame did run components, so the absence of "made" calls means something.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "maker.Update"), calls.end());
}

TEST_F(FrameLoopTest, DestroyImmediateDuringUpdateSkipsTheRestOfItsCalls) {
  auto& a = GameObject::Create("a").AddComponent<Probe>();
  a.id = "a";
  // Created after a, so its Update would come later in the same frame; by then a has destroyed it.
  auto& b = GameObject::Create("b").AddComponent<Probe>();
  b.id = "b";
  app.Frame(0.02f);
  calls.clear();
  a.onUpdate = [&] { DestroyImmediate(b.gameObject()); };
  app.Frame(0.02f);
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "b.Update"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "b.OnDestroy"), calls.end());
}

TEST_F(FrameLoopTest, ExceptionInOneComponentIsLoggedAndOthersRun) {
  LogCapture log;
  // Created first so that it throws before the good one has had its turn.
  auto& bad = GameObject::Create("bad").AddComponent<Probe>();
  bad.id = "bad";
  bad.onUpdate = [] { throw std::runtime_error("boom"); };
  GameObject::Create("good").AddComponent<Probe>().id = "good";
  app.Frame(0.02f);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "boom"));
  EXPECT_NE(std::find(calls.begin(), calls.end(), "good.Update"), calls.end());
}

TEST_F(FrameLoopTest, DestroyWithDelayUsesGameTime) {
  auto& go = GameObject::Create("later");
  Ref<GameObject> ref(go);
  Destroy(go, 0.1f);
  // Four frames reach 0.08 s, short of the 0.1 s delay; two more reach 0.12 s. The check skips the
  // fifth frame, where the sum is about equal to the delay and rounding could decide.
  app.RunFrames(4, 0.02f);
  EXPECT_TRUE(ref);
  app.RunFrames(2, 0.02f);
  EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace engine
