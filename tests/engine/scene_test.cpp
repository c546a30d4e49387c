/*
 * Drives scene changes through an Application, one Frame call at a time, and checks which objects
 * exist before and after. The fixture registers builders under scene paths; a load by name or by
 * path runs the matching builder, whose objects the tests then look up with GameObject::Find.
 * Loads and unloads take effect inside app.Frame, so their results are checked after it. Failures
 * show in the operation's flags and the captured log.
 */
#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace engine {
namespace {

// Counts its destruction in an int owned by the test, because the component itself is gone when
// the count is checked. The Marker made by the Menu builder leaves the pointer null, hence the
// test in OnDestroy.
struct Marker : Component {
  int* destroyed = nullptr;
  void OnDestroy() override {
    if (destroyed) ++*destroyed;
  }
};

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneRegistry::Register("scenes/Menu.scene", [](Scene&) {
      GameObject::Create("MenuRoot").AddComponent<Marker>();
    });
    SceneRegistry::Register("tracks/001_Canyon.scene", [](Scene&) {
      auto& root = GameObject::Create("TrackRoot");
      GameObject::Create("Finish", root.transform());
    });
  }
  void TearDown() override {
    // Registrations are static and would outlast this fixture, so they are taken back here, while
    // app still exists.
    SceneRegistry::Unregister("scenes/Menu.scene");
    SceneRegistry::Unregister("tracks/001_Canyon.scene");
  }
  Application app;
};

TEST_F(SceneTest, SingleLoadHappensAtEndOfFrameAndReplacesScenes) {
  int destroyed = 0;
  GameObject::Create("Old").AddComponent<Marker>().destroyed = &destroyed;
  SceneManager::LoadScene("Menu");
  EXPECT_NE(GameObject::Find("Old"), nullptr) << "not before the end of the frame";
  app.Frame(0.02f);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(GameObject::Find("Old"), nullptr);
  EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
  EXPECT_EQ(SceneManager::GetActiveScene().path(), "scenes/Menu.scene");
  // The frame advanced time by 0.02, yet this reads 0: the level clock restarts with the load at
  // the end of the frame.
  EXPECT_FLOAT_EQ(Time::timeSinceLevelLoad(), 0);
}

TEST_F(SceneTest, AdditiveKeepsActiveSceneAndUnloadRemovesOnlyItsObjects) {
  SceneManager::LoadScene("scenes/Menu.scene");
  app.Frame(0.02f);
  SceneManager::LoadScene("001_Canyon", LoadSceneMode::Additive);
  app.Frame(0.02f);
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
  EXPECT_NE(GameObject::Find("TrackRoot/Finish"), nullptr);
  auto op = SceneManager::UnloadSceneAsync("001_Canyon");
  app.Frame(0.02f);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(GameObject::Find("TrackRoot"), nullptr);
  EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
}

TEST_F(SceneTest, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
  auto op = SceneManager::LoadSceneAsync("tracks/001_Canyon.scene");
  // Must be set before the first frame, since a single frame can finish a load, as the failure
  // tests below show.
  op->allowSceneActivation = false;
  int completed = 0;
  auto sub = op->completed.Subscribe([&](AsyncOperation&) { ++completed; });
  EXPECT_FLOAT_EQ(op->progress(), 0);
  app.RunFrames(10, 0.02f);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(GameObject::Find("TrackRoot"), nullptr);
  op->allowSceneActivation = true;
  app.Frame(0.02f);
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "001_Canyon");
}

TEST_F(SceneTest, DontDestroyOnLoadSurvivesSingleLoads) {
  auto& keep = GameObject::Create("Keeper");
  DontDestroyOnLoad(keep);
  Ref<GameObject> ref(keep);
  SceneManager::LoadScene("Menu");
  app.Frame(0.02f);
  SceneManager::LoadScene("001_Canyon");
  app.Frame(0.02f);
  EXPECT_TRUE(ref);
  // Comparing addresses proves it is the same object, not a new one with the same name.
  EXPECT_EQ(GameObject::Find("Keeper"), &keep);
}

TEST_F(SceneTest, UnknownSceneIsAnErrorNotACrash) {
  LogCapture log;
  SceneManager::LoadScene("Nowhere");
  auto op = SceneManager::LoadSceneAsync("Nowhere");
  app.Frame(0.02f);
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(op->succeeded());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Nowhere"));
}

TEST_F(SceneTest, BuilderFailureIsLoggedAndLoadReportsIt) {
  LogCapture log;
  SceneRegistry::Register("scenes/Broken.scene", [](Scene&) {
    GameObject::Create("Partial");
    throw std::runtime_error("missing data");
  });
  auto op = SceneManager::LoadSceneAsync("Broken");
  app.Frame(0.02f);
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(op->succeeded());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "missing data"));
  // TearDown removes only the two scenes from SetUp.
  SceneRegistry::Unregister("scenes/Broken.scene");
}

TEST(SceneNameTest, NameFromPath) {
  EXPECT_EQ(Scene::NameFromPath("tracks/001_Canyon.scene"), "001_Canyon");
  EXPECT_EQ(Scene::NameFromPath("Initial"), "Initial");
  // Only the last extension goes: "c.d.scene" gives "c.d".
  EXPECT_EQ(Scene::NameFromPath("a/b/c.d.scene"), "c.d");
}

}  // namespace
}  // namespace engine
