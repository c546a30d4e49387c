/*
 * Keeps a most-recently-used list of Bullet triangle trees, so that equal meshes share one. A
 * lookup hashes the mesh, confirms a candidate by comparing its triangles, and otherwise builds a
 * tree and puts it in front. The list and the build counter are shared by all callers and touched
 * only under one mutex.
 */
#include "engine/physics/internal/mesh_tree.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>

namespace engine::physics_internal {

namespace {

struct Kept {
  uint64_t hash = 0;
  std::shared_ptr<MeshTree> tree;
};

std::mutex g_mutex;
std::list<Kept> g_kept;  // most recently used first
uint64_t g_built = 0;

// FNV-1a over the bytes of the triangles: only picks the candidates, which are then compared.
uint64_t Hash(const TriangleMesh& mesh) {
  uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      h ^= p[i];
      h *= 1099511628211ull;
    }
  };
  const uint64_t counts[2] = {mesh.vertices.size(), mesh.indices.size()};
  mix(counts, sizeof counts);
  mix(mesh.vertices.data(), mesh.vertices.size() * sizeof(glm::vec3));
  mix(mesh.indices.data(), mesh.indices.size() * sizeof(uint32_t));
  return h;
}

bool SameTriangles(const MeshTree& tree, const TriangleMesh& mesh) {
  // Sizes come first: they keep the two comparisons below within both arrays.
  return tree.vertices.size() == mesh.vertices.size() && tree.indices.size() == mesh.indices.size() &&
         std::memcmp(tree.vertices.data(), mesh.vertices.data(), mesh.vertices.size() * sizeof(glm::vec3)) == 0 &&
         std::equal(tree.indices.begin(), tree.indices.end(), mesh.indices.begin());
}

std::shared_ptr<MeshTree> Build(const TriangleMesh& mesh) {
  auto tree = std::make_shared<MeshTree>();
  // Copied before any pointer is taken: Bullet keeps the addresses given below, not the data, so
  // these vectors must not be resized afterwards.
  tree->vertices = mesh.vertices;
  tree->indices = mesh.indices;
  btIndexedMesh im;
  im.m_numTriangles = static_cast<int>(mesh.triangleCount());
  im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(tree->indices.data());
  im.m_triangleIndexStride = 3 * sizeof(uint32_t);
  im.m_numVertices = static_cast<int>(tree->vertices.size());
  im.m_vertexBase = reinterpret_cast<const unsigned char*>(&tree->vertices[0].x);
  im.m_vertexStride = sizeof(glm::vec3);
  im.m_indexType = PHY_INTEGER;
  im.m_vertexType = PHY_FLOAT;
  tree->meshInterface.addIndexedMesh(im, PHY_INTEGER);
  tree->shape = std::make_unique<btBvhTriangleMeshShape>(&tree->meshInterface, true, true);
  return tree;
}

}  // namespace

std::shared_ptr<MeshTree> SharedMeshTree(const TriangleMesh& mesh) {
  // Hashed before locking, since this reads only the caller's mesh.
  const uint64_t hash = Hash(mesh);
  std::lock_guard lock(g_mutex);
  for (auto it = g_kept.begin(); it != g_kept.end(); ++it) {
    if (it->hash == hash && SameTriangles(*it->tree, mesh)) {
      // Moves the node to the front without copying it, so `it` stays valid for the return.
      g_kept.splice(g_kept.begin(), g_kept, it);
      return it->tree;
    }
  }
  // Built under the lock: two worlds building the same track at once build it once.
  std::shared_ptr<MeshTree> tree = Build(mesh);
  ++g_built;
  g_kept.push_front({hash, tree});
  // Building a 17th distinct tree drops the one unused longest. Only the list's reference goes;
  // colliders holding that tree keep it alive, but asking for it again builds another.
  if (g_kept.size() > kKeptMeshTrees) g_kept.pop_back();
  return tree;
}

uint64_t MeshTreesBuilt() {
  std::lock_guard lock(g_mutex);
  return g_built;
}

}  // namespace engine::physics_internal
