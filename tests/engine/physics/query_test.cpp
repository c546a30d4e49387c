#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/physics/physics_fixtures.h"

namespace engine {
namespace {

using namespace testing_physics;

const glm::vec3 kDown{0, -1, 0};
const glm::vec3 kUp{0, 1, 0};

class QueryTest : public ::testing::Test {
 protected:
  Application app;
};

TEST_F(QueryTest, LayerNamesAndMasks) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
  const int names[] = {Layer("CarVolume"), Layer("CarBody"), Layer("Ground"), Layer("Obstacle")};
  for (int l : names) EXPECT_GE(l, 8);
  EXPECT_EQ(LayerMask::LayerToName(Layer("Ground")), "Ground");
  EXPECT_EQ(LayerMask::NameToLayer("NoSuchLayer"), -1);
  EXPECT_EQ(LayerMask::GetMask("Ground", "Obstacle", "NoSuchLayer"),
            (1 << Layer("Ground")) | (1 << Layer("Obstacle")));
  EXPECT_EQ(LayerMask::LayerToName(40), "");
  EXPECT_FALSE(LayerMask::SetLayerName(0, "Mine"));  // the engine's layers stay
}

TEST_F(QueryTest, RayStartingInsideABoxDoesNotHitIt) {
  BoxCollider& outer = StaticBox("Outer", {0, 0, 0}, {4, 4, 4});
  BoxCollider& behind = StaticBox("Behind", {0, 0, 10}, {4, 4, 4});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider.get(), &behind);
  EXPECT_NEAR(hit.distance, 8.0f, 1e-5f);
  // From outside it is hit on its face, with the face's normal.
  ASSERT_TRUE(Physics::Raycast({0, 0, -10}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider.get(), &outer);
  EXPECT_NEAR(hit.point.z, -2.0f, 1e-5f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-6f);
  // The one-collider test agrees.
  EXPECT_FALSE(outer.Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, 100));
  EXPECT_TRUE(outer.Raycast(Ray({0, 0, -10}, {0, 0, 1}), hit, 100));
  EXPECT_FALSE(outer.Raycast(Ray({0, 0, -10}, {0, 0, 1}), hit, 7.9f));
}

TEST_F(QueryTest, OneSidedRampIsHitFromAboveOnly) {
  // A quad tilted 20 degrees about x, facing up.
  const glm::quat tilt = glm::angleAxis(glm::radians(-20.0f), glm::vec3(1, 0, 0));
  MeshCollider& ramp = StaticMesh("Ramp", Quad(3, 5), {0, 1, 0}, tilt, "Ground");
  BoxCollider& floor = StaticBox("Floor", {0, -0.5f, 0}, {20, 1, 20}, "Ground");
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, kDown, hit));
  EXPECT_EQ(hit.collider.get(), &ramp);
  EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);
  const glm::vec3 n = tilt * kUp;
  EXPECT_NEAR(glm::dot(hit.normal, n), 1.0f, 1e-4f);
  EXPECT_GE(hit.triangleIndex, 0);
  // From below the ray passes through the back of the ramp and finds nothing above.
  EXPECT_FALSE(Physics::Raycast({0, 0.5f, 0}, kUp, hit));
  // A ray up from under the floor's top starts inside the floor: nothing either.
  EXPECT_FALSE(Physics::Raycast({0, -0.2f, 0}, kUp, hit));
  // A mesh facing down is hit from below only.
  MeshCollider& ceiling = StaticMesh("Ceiling", Quad(3, 3, false), {10, 3, 0});
  ASSERT_TRUE(Physics::Raycast({10, 0.5f, 0}, kUp, hit));
  EXPECT_EQ(hit.collider.get(), &ceiling);
  EXPECT_NEAR(hit.normal.y, -1.0f, 1e-5f);
  ASSERT_TRUE(Physics::Raycast({10, 10, 0}, kDown, hit));
  EXPECT_EQ(hit.collider.get(), &floor);
}

TEST_F(QueryTest, LayerMasksFilter) {
  BoxCollider& ground = StaticBox("Ground", {0, 0, 0}, {10, 1, 10}, "Ground");
  BoxCollider& obstacle = StaticBox("Wall", {0, 3, 0}, {1, 1, 1}, "Obstacle");
  BoxCollider& ignored = StaticBox("Ghost", {0, 6, 0}, {1, 1, 1}, "Ignore Raycast");
  struct Case {
    int mask;
    const Collider* expected;
  };
  const Case cases[] = {
      {LayerMask::GetMask("Ground"), &ground},
      {LayerMask::GetMask("Obstacle"), &obstacle},
      {LayerMask::GetMask("Ground", "Obstacle"), &obstacle},  // the nearer
      {kDefaultRaycastLayers, &obstacle},
      {kAllLayers, &ignored},
      {LayerMask::GetMask("CarVolume"), nullptr},
      {0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    RaycastHit hit;
    const bool found = Physics::Raycast({0, 20, 0}, kDown, hit, 100, c.mask);
    EXPECT_EQ(found, c.expected != nullptr);
    if (found) {
      EXPECT_EQ(hit.collider.get(), c.expected);
    }
  }
  // All hits of a ray come nearest first, one per collider.
  const auto all = Physics::RaycastAll({0, 20, 0}, kDown, 100, kAllLayers);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].collider.get(), &ignored);
  EXPECT_EQ(all[1].collider.get(), &obstacle);
  EXPECT_EQ(all[2].collider.get(), &ground);
  std::array<RaycastHit, 2> two;
  EXPECT_EQ(Physics::RaycastNonAlloc({0, 20, 0}, kDown, two, 100, kAllLayers), 2);
  EXPECT_EQ(two[1].collider.get(), &obstacle);
  // A line stops at its end.
  EXPECT_FALSE(Physics::Linecast({0, 20, 0}, {0, 7, 0}, kAllLayers));
  EXPECT_TRUE(Physics::Linecast({0, 20, 0}, {0, 6, 0}, kAllLayers));
  // Bad directions and lengths find nothing.
  EXPECT_FALSE(Physics::Raycast({0, 20, 0}, {0, 0, 0}));
  EXPECT_FALSE(Physics::Raycast({0, 20, 0}, kDown, -1.0f));
  EXPECT_FALSE(Physics::Raycast({NAN, 20, 0}, kDown));
}

TEST_F(QueryTest, TriggersAreReportedUnlessTheQuerySaysNot) {
  BoxCollider& sensor = StaticBox("Sensor", {0, 2, 0}, {2, 2, 2});
  sensor.SetIsTrigger(true);
  BoxCollider& ground = StaticBox("Ground", {0, 0, 0}, {10, 1, 10});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, kDown, hit));
  EXPECT_EQ(hit.collider.get(), &sensor);
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, kDown, hit, 100, kDefaultRaycastLayers,
                               QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider.get(), &ground);
  Physics::SetQueriesHitTriggers(false);
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, kDown, hit));
  EXPECT_EQ(hit.collider.get(), &ground);
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, kDown, hit, 100, kDefaultRaycastLayers,
                               QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.collider.get(), &sensor);
}

// The cars' sensors: a thin box cast a short way along the sensor's forward against car volumes.
TEST_F(QueryTest, BoxCastReportsAVolumeAlreadyInsideTheSensor) {
  GameObject& car = GameObject::Create("Car");
  car.AddComponent<Rigidbody>().SetIsKinematic(true);
  GameObject& volumeObject = GameObject::Create("Volume", car.transform());
  volumeObject.SetLayer(Layer("CarVolume"));
  auto& volume = volumeObject.AddComponent<BoxCollider>();
  volume.SetIsTrigger(true);
  volume.SetSize({2, 1.4f, 4.5f});
  car.transform().SetPosition({0, 0.7f, 50});
  StaticBox("Road", {0, -0.5f, 0}, {20, 1, 200}, "Ground");
  app.Frame(0.02f);

  const int mask = LayerMask::GetMask("CarVolume");
  const glm::quat facing(1, 0, 0, 0);  // forward +z, along the road
  std::array<RaycastHit, 5> hits;
  // Sensor 14 wide, 4 high, 0.1 deep, with the car's volume across it.
  int n = Physics::BoxCastNonAlloc({0, 2, 50}, {7, 2, 0.05f}, {0, 0, 1}, hits, facing, 0.1f, mask);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(hits[0].collider.get(), &volume);
  EXPECT_EQ(hits[0].distance, 0.0f);
  EXPECT_EQ(hits[0].transform(), &car.transform());  // the body's transform
  EXPECT_EQ(&hits[0].transform()->root(), &car.transform());
  // The ground is on another layer: not reported.
  // A sensor 10 m ahead does not see the car...
  EXPECT_EQ(Physics::BoxCastNonAlloc({0, 2, 60}, {7, 2, 0.05f}, {0, 0, 1}, hits, facing, 0.1f, mask), 0);
  // ...until it moves up to it; a longer cast meets its back face at the right distance.
  n = Physics::BoxCastNonAlloc({0, 2, 40}, {7, 2, 0.05f}, {0, 0, 1}, hits, facing, 20.0f, mask);
  ASSERT_EQ(n, 1);
  EXPECT_NEAR(hits[0].distance, 50 - 2.25f - 40 - 0.05f, 1e-4f);
  EXPECT_NEAR(hits[0].normal.z, -1.0f, 1e-5f);
  // Ignoring triggers, the volume is not seen.
  EXPECT_EQ(Physics::BoxCastNonAlloc({0, 2, 50}, {7, 2, 0.05f}, {0, 0, 1}, hits, facing, 0.1f, mask,
                                     QueryTriggerInteraction::Ignore),
            0);
}

TEST_F(QueryTest, BoxCastFillsAtMostTheBufferNearestFirst) {
  for (int i = 0; i < 8; ++i) StaticBox("Box" + std::to_string(i), {0, 0, 5.0f + 3 * i}, {1, 1, 1});
  std::array<RaycastHit, 3> hits;
  const int n = Physics::BoxCastNonAlloc({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 1}, hits,
                                         glm::quat(1, 0, 0, 0), 100.0f);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(hits[0].collider->gameObject().name(), "Box0");
  EXPECT_NEAR(hits[0].distance, 4.0f, 1e-4f);
  EXPECT_NEAR(hits[1].distance, 7.0f, 1e-4f);
  EXPECT_NEAR(hits[2].distance, 10.0f, 1e-4f);
  // A rotated box swept against a triangle mesh lands on its surface.
  StaticMesh("Pad", Quad(5, 5), {20, 0, 0});
  RaycastHit hit;
  const glm::quat turned = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
  ASSERT_TRUE(Physics::BoxCast({20, 5, 0}, {0.5f, 0.5f, 0.5f}, kDown, hit, turned, 10.0f));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
}

TEST_F(QueryTest, OverlapBoxFindsTouchingAndInsideColliders) {
  BoxCollider& a = StaticBox("A", {0, 0, 0}, {2, 2, 2});
  StaticBox("B", {5, 0, 0}, {2, 2, 2});
  // Rotated 45 degrees, its corner reaches into A's corner region only through the rotation.
  BoxCollider& c = StaticBox("C", {2.3f, 0, 0}, {2, 2, 2}, "",
                             glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1)));
  MeshCollider& m = StaticMesh("Floor", Quad(10, 10), {0, -0.9f, 0});
  auto found = Physics::OverlapBox({0, 0, 0}, {1, 1, 1});
  std::vector<const Collider*> got;
  for (const auto& r : found) got.push_back(r.get());
  EXPECT_NE(std::find(got.begin(), got.end(), &a), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), &c), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), &m), got.end());
  EXPECT_EQ(got.size(), 3u);
}

TEST_F(QueryTest, QueriesSeeMovedCollidersAfterTheStepAndDisabledOnesNever) {
  BoxCollider& box = StaticBox("Box", {0, 0, 0}, {2, 2, 2});
  box.transform().SetPosition({0, 0, 10});
  RaycastHit hit;
  // Until the next step (or a sync) the box is where the physics last saw it.
  EXPECT_FALSE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, hit, 20));
  app.Frame(0.02f);
  ASSERT_TRUE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, hit, 20));
  EXPECT_NEAR(hit.distance, 4.0f, 1e-5f);
  box.transform().SetPosition({0, 0, 15});
  Physics::SyncTransforms();
  ASSERT_TRUE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, hit, 20));
  EXPECT_NEAR(hit.distance, 9.0f, 1e-5f);
  box.SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, hit, 20));
  box.SetEnabled(true);
  EXPECT_TRUE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, hit, 20));
  box.gameObject().SetActive(false);
  EXPECT_FALSE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, hit, 20));
  DestroyImmediate(box.gameObject());
  app.Frame(0.02f);
  EXPECT_FALSE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, hit, 20));
  // Moved, then gone before the step that would have looked at the move.
  BoxCollider& other = StaticBox("Other", {0, 0, 10}, {2, 2, 2});
  other.transform().SetPosition({0, 0, 12});
  DestroyImmediate(other.gameObject());
  app.Frame(0.02f);
  EXPECT_FALSE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, hit, 20));
}

// The step skips colliders whose pose has not changed since their last sync: whatever moves a
// collider that has sat still for a while (an ancestor moved, scaled, a new parent, a pose set
// away and straight back, a body that carried it gone) is still seen at the next step.
TEST_F(QueryTest, CollidersThatSatStillAreSeenWhereverTheyAreMovedTo) {
  GameObject& holder = GameObject::Create("Holder");
  GameObject& elsewhere = GameObject::Create("Elsewhere");
  elsewhere.transform().SetPosition({0, 0, 30});
  GameObject& object = GameObject::Create("Box", holder.transform());
  auto& box = object.AddComponent<BoxCollider>();
  box.SetSize({2, 2, 2});
  Transform& t = object.transform();
  Rigidbody* body = nullptr;
  struct Case {
    const char* what;
    std::function<void()> change;
    float nearFace;  // z of the box's face toward the ray (no hit: < 0)
  };
  const std::vector<Case> cases = {
      {"set in place", [&] { t.SetLocalPosition({0, 0, 10}); }, 9},
      {"holder moved", [&] { holder.transform().SetPosition({0, 0, 5}); }, 14},
      {"holder scaled", [&] { holder.transform().SetLocalScale({2, 2, 2}); }, 23},
      {"holder scaled back", [&] { holder.transform().SetLocalScale({1, 1, 1}); }, 14},
      {"re-parented", [&] { t.SetParent(&elsewhere.transform(), false); }, 39},
      {"away and back in one frame",
       [&] {
         t.SetLocalPosition({0, 0, 60});
         (void)t.position();
         t.SetLocalPosition({0, 0, 10});
       },
       39},
      {"to the root", [&] { t.SetParent(nullptr, true); }, 39},
      {"carried by a body",
       [&] {
         body = &object.AddComponent<Rigidbody>();
         body->SetIsKinematic(true);
         t.SetPosition({0, 0, 20});
       },
       19},
      {"its body gone, then moved",
       [&] {
         body->SetEnabled(false);
         app.Frame(0.02f);
         t.SetPosition({0, 0, 25});
       },
       24},
      {"off the ray", [&] { t.SetPosition({50, 0, 40}); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    for (int i = 0; i < 3; ++i) app.Frame(0.02f);
    RaycastHit hit;
    const bool found = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100);
    ASSERT_EQ(found, c.nearFace >= 0);
    if (found) {
      EXPECT_EQ(hit.collider.get(), &box);
      EXPECT_NEAR(hit.distance, c.nearFace, 1e-4f);
    }
  }
}

// A box cast asking for layers that hold a few colliders tests those directly instead of walking
// the tree: it must see every change of which colliders are on them, at once.
TEST_F(QueryTest, BoxCastsOnAFewLayersSeeLayerAndColliderChangesAtOnce) {
  for (int k = 0; k < 40; ++k) StaticBox("Track", {static_cast<float>(k) * 3, -2, 0}, {2, 1, 2}, "Ground");
  BoxCollider& a = StaticBox("A", {0, 0, 6}, {1, 1, 1}, "CarVolume");
  BoxCollider& b = StaticBox("B", {0, 0, 9}, {1, 1, 1});
  BoxCollider* c = nullptr;
  const int volumes = LayerMask::GetMask("CarVolume");
  const auto cast = [&](int mask) {
    std::array<RaycastHit, 8> hits;
    const int n = Physics::BoxCastNonAlloc({0, 0, 0}, {1, 1, 1}, {0, 0, 1}, hits, glm::quat(1, 0, 0, 0),
                                           20, mask);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(hits[static_cast<size_t>(i)].collider->gameObject().name());
    return names;
  };
  using Names = std::vector<std::string>;
  struct Case {
    const char* what;
    std::function<void()> change;
    Names expected;
  };
  const std::vector<Case> cases = {
      {"as built", [] {}, Names{"A"}},
      {"B moved onto the layer", [&] { b.gameObject().SetLayer(Layer("CarVolume")); }, Names{"A", "B"}},
      {"A moved off it", [&] { a.gameObject().SetLayer(Layer("Ground")); }, Names{"B"}},
      {"A back", [&] { a.gameObject().SetLayer(Layer("CarVolume")); }, Names{"A", "B"}},
      {"a new collider", [&] { c = &StaticBox("C", {0, 0, 3}, {1, 1, 1}, "CarVolume"); }, Names{"C", "A", "B"}},
      {"A disabled", [&] { a.SetEnabled(false); }, Names{"C", "B"}},
      {"A enabled", [&] { a.SetEnabled(true); }, Names{"C", "A", "B"}},
      {"B moved away",
       [&] {
         b.transform().SetPosition({30, 0, 9});
         Physics::SyncTransforms();
       },
       Names{"C", "A"}},
      {"C destroyed", [&] { DestroyImmediate(c->gameObject()); }, Names{"A"}},
      {"many on the layer",
       [&] {
         for (int k = 0; k < 20; ++k) StaticBox("Far", {50, 0, static_cast<float>(k) * 2}, {1, 1, 1}, "CarVolume");
       },
       Names{"A"}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    t.change();
    EXPECT_EQ(cast(volumes), t.expected);
    // The same cast over every layer walks the tree: it finds these and the track below.
    const Names all = cast(kAllLayers);
    for (const std::string& name : t.expected) EXPECT_NE(std::find(all.begin(), all.end(), name), all.end());
  }
}

TEST_F(QueryTest, ScaledAndChildCollidersAreWhereTheirTransformsSay) {
  GameObject& parent = GameObject::Create("Parent");
  parent.transform().SetLocalScale({2, 2, 2});
  parent.transform().SetPosition({0, 0, 20});
  GameObject& child = GameObject::Create("Child", parent.transform());
  child.transform().SetLocalPosition({0, 0, 1});
  auto& box = child.AddComponent<BoxCollider>();  // 1 m box scaled to 2 m, centred at z 22
  auto& mesh = child.AddComponent<MeshCollider>();
  mesh.SetSharedMesh(Quad(1, 1));  // a 2 x 2 quad, scaled to 4 x 4 around the child at y 0
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, kAllLayers));
  EXPECT_EQ(hit.collider.get(), &box);
  EXPECT_NEAR(hit.point.z, 21.0f, 1e-4f);
  ASSERT_TRUE(Physics::Raycast({1.9f, 5, 22}, kDown, hit, 100, kAllLayers));
  EXPECT_EQ(hit.collider.get(), &mesh);
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
  EXPECT_FALSE(Physics::Raycast({2.1f, 5, 22}, kDown, hit, 100, kAllLayers));
}

TEST_F(QueryTest, BadMeshesAreRefused) {
  LogCapture log;
  auto bad = std::make_shared<TriangleMesh>();
  bad->vertices = {{0, 0, 0}, {1, 0, 0}};
  bad->indices = {0, 1, 2};
  MeshCollider& m = StaticMesh("Bad", bad, {0, 0, 0});
  EXPECT_EQ(m.sharedMesh(), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "out of range"));
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, kDown));
}

TEST_F(QueryTest, MaterialsAreSharedByName) {
  EXPECT_EQ(PhysicMaterial::Named("Dirt"), PhysicMaterial::Named("Dirt"));
  EXPECT_NE(PhysicMaterial::Named("Dirt"), PhysicMaterial::Named("Asphalt"));
  EXPECT_EQ(PhysicMaterial::Named(""), nullptr);
}

}  // namespace
}  // namespace engine
