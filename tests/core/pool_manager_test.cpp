/*
 * Checks the object pool and the endless runner. PoolManager keeps a queue of switched-off copies
 * for each prefab id, and Reuse hands them out in turn, so once all are in use the oldest is moved
 * again. During a frame, copies too far behind the camera are switched off. Runner lays tiles
 * ahead of itself and ties its speed, the camera's lens and the engine sound to whether the screen
 * is held. The fixture provides the tagged camera and the pool for all of this.
 */
#include "core/pool_manager.h"

#include <gtest/gtest.h>

#include "core/runner.h"
#include "engine/application.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/time.h"

namespace kolvex {
namespace {

using engine::GameObject;
using engine::Prefab;
using engine::Vector3;

std::shared_ptr<Prefab> Tile(const std::string& name) {
  // The factory copies name because the prefab goes on using it after this function has returned.
  // A null parent means a copy at the top level.
  return Prefab::Create(name, [name](engine::Transform* parent) -> GameObject& {
    return parent ? GameObject::Create(name, *parent) : GameObject::Create(name);
  });
}

class PoolManagerTest : public ::testing::Test {
 protected:
  PoolManagerTest() {
    GameObject& cam = GameObject::Create("Main Camera");
    cam.SetTag("MainCamera");
    camera = &cam.AddComponent<engine::Camera>();
    pools = &GameObject::Create("Pools").AddComponent<PoolManager>();
  }
  // As a member it is built before the constructor's body, which already creates game objects.
  engine::Application app;
  engine::Camera* camera = nullptr;
  PoolManager* pools = nullptr;
};

TEST_F(PoolManagerTest, CopiesAreHandedOutInTurnOldestFirst) {
  EXPECT_EQ(PoolManager::Instance(), pools);
  auto tile = Tile("Tile");
  pools->CreatePool(*tile, 2);
  // The pool is found by the prefab's id, so asking again with a larger size adds no copies.
  pools->CreatePool(*tile, 5);
  EXPECT_EQ(tile->instantiatedCount(), 2) << "the second pool request keeps the first";
  const auto& queue = pools->pools.at(tile->GetInstanceID());
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_FALSE(queue[0]->activeSelf()) << "copies wait switched off";

  GameObject& first = pools->Reuse(tile->GetInstanceID(), {0, 0, 10}, engine::Quaternion(1, 0, 0, 0));
  GameObject& second = pools->Reuse(tile->GetInstanceID(), {0, 0, 60}, engine::Quaternion(1, 0, 0, 0));
  EXPECT_NE(&first, &second);
  EXPECT_TRUE(first.activeSelf());
  // Two copies and three requests: the copy at 10 is taken although it is still switched on, and
  // moves to 110.
  GameObject& third = pools->Reuse(tile->GetInstanceID(), {0, 0, 110}, engine::Quaternion(1, 0, 0, 0));
  EXPECT_EQ(&third, &first) << "the first copy is moved again";
  EXPECT_EQ(first.transform().position().z, 110);
}

TEST_F(PoolManagerTest, UnknownAndEmptyPoolsFailClearly) {
  EXPECT_THROW(pools->Reuse(12345), PoolManager::MissingPoolError);
  auto tile = Tile("Tile");
  pools->CreatePool(*tile, 1);
  // The pool is still registered but has no living copy left, which must give another error than a
  // pool that was never made.
  engine::DestroyImmediate(*pools->pools.at(tile->GetInstanceID()).front());
  EXPECT_THROW(pools->Reuse(tile->GetInstanceID()), PoolManager::EmptyPoolError);
}

TEST_F(PoolManagerTest, CopiesFarBehindTheCameraAreSwitchedOff) {
  auto tile = Tile("Tile");
  pools->CreatePool(*tile, 2);
  GameObject& a = pools->Reuse(tile->GetInstanceID(), {0, 0, 0}, engine::Quaternion(1, 0, 0, 0));
  GameObject& b = pools->Reuse(tile->GetInstanceID(), {0, 0, 50}, engine::Quaternion(1, 0, 0, 0));
  app.Frame(0.02f);
  // a lies at 0, so the camera at 25 is on the limit and at 25.5 past it. b at 50 is still ahead.
  camera->transform().SetPosition({0, 0, 25});
  app.Frame(0.02f);
  EXPECT_TRUE(a.activeSelf()) << "exactly 25 behind stays";
  camera->transform().SetPosition({0, 0, 25.5f});
  app.Frame(0.02f);
  EXPECT_FALSE(a.activeSelf());
  EXPECT_TRUE(b.activeSelf());
}

TEST_F(PoolManagerTest, RunnerLaysDifferentTilesAheadAndSpeedsUpWhileHeld) {
  auto t1 = Tile("Straight");
  auto t2 = Tile("Curve");
  GameObject& go = GameObject::Create("Runner");
  engine::AudioSource& audio = go.AddComponent<engine::AudioSource>();
  Runner& runner = go.AddComponent<Runner>();
  // Has to be filled before the first frame, which already expects tiles to lay.
  runner.Tiles = {t1, t2};
  app.Frame(1.0f / 60);
  // Two tiles at the start, and a third in the first frame: it must lie 150 ahead.
  EXPECT_EQ(runner.nextTileZ, 150);
  EXPECT_NE(runner.lastTileId, 0u);

  // Holding the screen accelerates at 0.15 per second; the lens widens with it.
  app.input().QueuePointerDown(0, {500, 500});
  for (int i = 0; i < 120; ++i) app.Frame(1.0f / 60);
  // 120 frames of 1/60 s are 2 s, and 2 * 0.15 = 0.3.
  EXPECT_NEAR(runner.speed, 0.3f, 1e-4f);
  EXPECT_NEAR(camera->fieldOfView(), 63, 1e-3f);
  // At speed 0.3 the root is sqrt(3), about 1.73, so neither limit of the clamp applies here.
  EXPECT_FLOAT_EQ(audio.pitch(), std::clamp(std::sqrt(runner.speed * 10), 1.25f, 3.0f));
  EXPECT_FLOAT_EQ(audio.volume(), 0.5f);

  // Tiles keep coming 150 ahead, never the same twice in a row.
  uint64_t previous = runner.lastTileId;
  int laid = 0;
  for (int i = 0; i < 2000; ++i) {
    const float before = runner.nextTileZ;
    app.Frame(1.0f / 60);
    // lastTileId changes only when a tile is laid, so comparing it in other frames would fail.
    // With two tiles in the list they must alternate.
    if (runner.nextTileZ != before) {
      ++laid;
      EXPECT_NE(runner.lastTileId, previous);
      previous = runner.lastTileId;
    }
    EXPECT_GE(runner.nextTileZ, go.transform().position().z + 150 - 1.0f);
  }
  // Without this the loop could pass with no tile laid and its check for repeats never run.
  EXPECT_GT(laid, 10);

  // Let go: it slows to a stop.
  app.input().QueuePointerUp(0);
  for (int i = 0; i < 600; ++i) app.Frame(1.0f / 60);
  // Compared exactly: the speed must end at 0 itself, as a tiny remainder would keep the runner
  // creeping and fail the position check below.
  EXPECT_EQ(runner.speed, 0.0f);
  EXPECT_LT(camera->fieldOfView(), 80);
  const float z = go.transform().position().z;
  app.Frame(1.0f / 60);
  EXPECT_EQ(go.transform().position().z, z) << "stopped";
}

TEST_F(PoolManagerTest, RunnerWithOneOrNoTilesDoesNotHang) {
  GameObject& go = GameObject::Create("Runner");
  Runner& one = go.AddComponent<Runner>();
  // With one tile there is no different one to pick, so a search for one must give up and not loop
  // forever.
  one.Tiles = {Tile("Only")};
  GameObject& go2 = GameObject::Create("Empty Runner");
  Runner& none = go2.AddComponent<Runner>();
  app.RunFrames(5, 1.0f / 60);
  EXPECT_EQ(one.nextTileZ, 150) << "the one tile follows itself (150 ahead of a runner at 0)";
  EXPECT_EQ(none.nextTileZ, 0);
}

}  // namespace
}  // namespace kolvex
