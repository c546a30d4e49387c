/*
 * Regroups the float lists returned by the shape builders into a position and a normal per six
 * floats, then tests geometry on the result. The box and cylinder are held to their unit size, the
 * triangle mesh to which of its triangles survive.
 */
#include "app/desktop/mesh_shapes.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/physics/physics_types.h"

namespace kolvex::app {
namespace {

struct Vertex {
  glm::vec3 p, n;
};

std::vector<Vertex> Vertices(const std::vector<float>& v) {
  std::vector<Vertex> out;
  // A trailing group shorter than six floats is dropped, so v[i + 5] stays in range.
  for (size_t i = 0; i + 5 < v.size(); i += 6) {
    out.push_back({{v[i], v[i + 1], v[i + 2]}, {v[i + 3], v[i + 4], v[i + 5]}});
  }
  return out;
}

TEST(MeshShapes, UnitBoxHasTwelveTrianglesFacingOutwardWithinHalfAUnit) {
  const std::vector<Vertex> v = Vertices(UnitBoxVertices());
  ASSERT_EQ(v.size(), 36u);
  for (size_t t = 0; t < v.size(); t += 3) {
    const glm::vec3 centre = (v[t].p + v[t + 1].p + v[t + 2].p) / 3.0f;
    // The box is centred on the origin, so an outward normal has a positive dot product with its
    // triangle's centre.
    EXPECT_GT(glm::dot(v[t].n, centre), 0.0f) << "triangle " << t / 3 << " faces inward";
    // The stored normal is the face's own (its winding), so the two agree.
    const glm::vec3 face = glm::normalize(glm::cross(v[t + 1].p - v[t].p, v[t + 2].p - v[t].p));
    EXPECT_NEAR(glm::dot(face, v[t].n), 1.0f, 1e-5f);
    // This holds only at plus or minus 0.5 on all three axes, so each vertex must be a box corner.
    for (int k = 0; k < 3; ++k) EXPECT_LE(glm::length(glm::abs(v[t + k].p) - glm::vec3(0.5f)), 1e-5f);
  }
}

TEST(MeshShapes, CylinderRunsAlongXWithDiameterOne) {
  const std::vector<Vertex> v = Vertices(UnitCylinderVertices(12));
  ASSERT_EQ(v.size(), 12u * 12u);
  for (const Vertex& x : v) {
    EXPECT_LE(std::abs(x.p.x), 0.5f + 1e-6f);
    EXPECT_LE(glm::length(glm::vec2(x.p.y, x.p.z)), 0.5f + 1e-5f);
    EXPECT_NEAR(glm::length(x.n), 1.0f, 1e-5f);
  }
  EXPECT_EQ(Vertices(UnitCylinderVertices(1)).size(), 3u * 12u) << "fewer than three sides";
}

TEST(MeshShapes, TriangleMeshKeepsWellFormedTrianglesOnly) {
  engine::TriangleMesh mesh;
  mesh.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {2, 0, 0}};
  mesh.indices = {0, 1, 2,   // a floor triangle, normal +y
                  0, 2, 3,   // degenerate (a line)
                  0, 1, 9};  // an index out of range
  const std::vector<Vertex> v = Vertices(TriangleMeshVertices(mesh));
  ASSERT_EQ(v.size(), 3u);
  // The edges (0, 0, 1) and (1, 0, 0) cross to (0, 1, 0), so the index order decides the sign.
  EXPECT_NEAR(v[0].n.y, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace kolvex::app
