#include <gtest/gtest.h>

#include "engine/physics/internal/mesh_tree.h"
#include "engine/physics/internal/world_impl.h"
#include "tests/engine/physics/physics_fixtures.h"

namespace engine {
namespace {

using namespace testing_physics;

// A floor that no other test builds (the trees are kept across the process).
std::shared_ptr<TriangleMesh> Floor(float half, float bump) {
  auto mesh = Quad(half, half);
  mesh->vertices[0].y = bump;
  return mesh;
}

bool HitsAt(const glm::vec3& origin, float* distance) {
  RaycastHit hit;
  if (!Physics::Raycast(origin, {0, -1, 0}, hit, 50.0f)) return false;
  *distance = hit.distance;
  return true;
}

// Entering a track again brings the same triangles in new colliders: they share the tree built
// the first time, and queries on them answer as on a tree of their own. Other triangles, even
// one vertex apart, get a tree of their own.
TEST(MeshTreeTest, EqualTrianglesShareOneTreeAndOthersGetTheirOwn) {
  Application app;
  const uint64_t before = physics_internal::MeshTreesBuilt();
  MeshCollider& first = StaticMesh("First", Floor(7.25f, 0.0f), {0, 0, 0});
  float d = 0;
  ASSERT_TRUE(HitsAt({1, 10, 1}, &d));
  EXPECT_FLOAT_EQ(d, 10.0f);
  EXPECT_EQ(physics_internal::MeshTreesBuilt(), before + 1);

  // The same triangles in a separately made mesh, placed elsewhere.
  MeshCollider& second = StaticMesh("Second", Floor(7.25f, 0.0f), {100, 0, 0});
  ASSERT_TRUE(HitsAt({101, 10, 1}, &d));
  EXPECT_FLOAT_EQ(d, 10.0f);
  EXPECT_EQ(physics_internal::MeshTreesBuilt(), before + 1);

  // The first collider gone, the second still answers from the shared tree.
  DestroyImmediate(first.gameObject());
  ASSERT_TRUE(HitsAt({101, 10, 1}, &d));
  EXPECT_FLOAT_EQ(d, 10.0f);
  EXPECT_FALSE(HitsAt({1, 10, 1}, &d));

  // One vertex moved: other triangles, another tree.
  StaticMesh("Third", Floor(7.25f, 0.5f), {200, 0, 0});
  ASSERT_TRUE(HitsAt({201, 10, 1}, &d));
  EXPECT_EQ(physics_internal::MeshTreesBuilt(), before + 2);
  (void)second;
}

// A tree outlives the application that built it: the next one (a new game in the same process)
// finds it kept, and only the last few distinct meshes are kept.
TEST(MeshTreeTest, KeptTreesOutliveTheirWorldUpToTheBound) {
  const auto build = [](float half) {
    Application app;
    StaticMesh("Floor", Floor(half, 0.0f), {0, 0, 0});
    float d = 0;
    EXPECT_TRUE(HitsAt({0.5f, 10, 0.5f}, &d));
  };
  const uint64_t before = physics_internal::MeshTreesBuilt();
  build(3.125f);
  build(3.125f);
  EXPECT_EQ(physics_internal::MeshTreesBuilt(), before + 1);
  for (size_t i = 0; i < physics_internal::kKeptMeshTrees; ++i) build(4.0f + static_cast<float>(i));
  EXPECT_EQ(physics_internal::MeshTreesBuilt(), before + 1 + physics_internal::kKeptMeshTrees);
  build(3.125f);  // pushed out by the others: built again
  EXPECT_EQ(physics_internal::MeshTreesBuilt(), before + 2 + physics_internal::kKeptMeshTrees);
}

}  // namespace
}  // namespace engine
