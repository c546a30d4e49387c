#pragma once
// Private to engine/physics: the Bullet triangle tree of a mesh collider's triangles, shared by
// every collider whose mesh holds the same triangles.

#include <btBulletCollisionCommon.h>

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/physics_types.h"

namespace engine::physics_internal {

// A mesh's triangles as Bullet queries them: its own copy of the vertices and indices (so it
// never depends on who made the mesh) and the bounding-volume tree built over them. Immutable
// once built (Bullet's interfaces take it by non-const pointer, but its queries only read it),
// so colliders share it.
struct MeshTree {
  std::vector<glm::vec3> vertices;
  std::vector<uint32_t> indices;
  btTriangleIndexVertexArray meshInterface;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
};

// The tree of `mesh`'s triangles. Building one costs far more than every query of a race on it,
// and a track scene entered again (the second race of a duel, a rematch) brings the same
// triangles in new colliders, so the last few trees built are kept and handed out again when
// the triangles are equal (compared in full, never by a hash alone). A kept tree lives on while
// a collider uses it; `kKeptMeshTrees` bounds the ones kept for later.
inline constexpr size_t kKeptMeshTrees = 16;
std::shared_ptr<MeshTree> SharedMeshTree(const TriangleMesh& mesh);

// How many trees were built so far in this process (for tests).
uint64_t MeshTreesBuilt();

}  // namespace engine::physics_internal
