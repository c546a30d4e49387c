/*
 * Builds unindexed triangle lists as flat float arrays, six floats a vertex: position, then
 * normal. Flat faces go through `Triangle`, which works the normal out from the corners, while the
 * cylinder and the quad push normals of their own. Nothing is shared between calls, and no GL call
 * is made here.
 */
#include "app/desktop/mesh_shapes.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/physics/physics_types.h"

namespace kolvex::app {

namespace {

void Push(std::vector<float>& out, const glm::vec3& p, const glm::vec3& n) {
  out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}

// A triangle with the normal of its face (its winding decides nothing: lighting is two-sided).
bool Triangle(std::vector<float>& out, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  // The cross product's length is twice the triangle's area, so corners in a line or coinciding
  // give about 0 and would divide by zero below. Written as a negated test, it turns away NaN
  // corners too.
  const glm::vec3 cross = glm::cross(b - a, c - a);
  const float len = glm::length(cross);
  if (!(len > 1e-12f)) return false;
  const glm::vec3 n = cross / len;
  Push(out, a, n);
  Push(out, b, n);
  Push(out, c, n);
  return true;
}

void Square(std::vector<float>& out, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
            const glm::vec3& d) {
  Triangle(out, a, b, c);
  Triangle(out, a, c, d);
}

}  // namespace

std::vector<float> UnitBoxVertices() {
  std::vector<float> v;
  const float h = 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    for (float s : {-1.0f, 1.0f}) {
      // The face at +-0.5 along `axis`, corners ordered so the face normal points outward.
      const int u = (axis + 1) % 3, w = (axis + 2) % 3;
      glm::vec3 corners[4];
      const float du[4] = {-h, h, h, -h}, dw[4] = {-h, -h, h, h};
      for (int k = 0; k < 4; ++k) {
        corners[k][axis] = s * h;
        corners[k][u] = du[k];
        // Flipping `w` on the negative side reverses the winding. For x at -0.5 the first edges
        // run +y and then -z, so their cross product points to -x, outward.
        corners[k][w] = s > 0 ? dw[k] : -dw[k];
      }
      Square(v, corners[0], corners[1], corners[2], corners[3]);
    }
  }
  return v;
}

std::vector<float> UnitCylinderVertices(int segments) {
  // Fewer than three sides would enclose no volume.
  segments = std::max(segments, 3);
  std::vector<float> v;
  const float r = 0.5f;
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = 2 * std::numbers::pi_v<float> * static_cast<float>(i + 1) / static_cast<float>(segments);
    const glm::vec3 p0(0, r * std::cos(a0), r * std::sin(a0)), p1(0, r * std::cos(a1), r * std::sin(a1));
    const glm::vec3 l(-0.5f, 0, 0), rr(0.5f, 0, 0);
    // Side: normals along the radius, so the tread shades round.
    const glm::vec3 n0 = glm::normalize(p0), n1 = glm::normalize(p1);
    Push(v, l + p0, n0);
    Push(v, rr + p0, n0);
    Push(v, rr + p1, n1);
    Push(v, l + p0, n0);
    Push(v, rr + p1, n1);
    Push(v, l + p1, n1);
    // Caps.
    Push(v, l, {-1, 0, 0});
    Push(v, l + p1, {-1, 0, 0});
    Push(v, l + p0, {-1, 0, 0});
    Push(v, rr, {1, 0, 0});
    Push(v, rr + p0, {1, 0, 0});
    Push(v, rr + p1, {1, 0, 0});
  }
  return v;
}

std::vector<float> UnitQuadVertices() {
  std::vector<float> v;
  const glm::vec3 n(0, 0, -1);
  const glm::vec3 a(-0.5f, -0.5f, 0), b(0.5f, -0.5f, 0), c(0.5f, 0.5f, 0), d(-0.5f, 0.5f, 0);
  // The normal is given outright because this winding's cross product would point to +z.
  for (const glm::vec3& p : {a, b, c, a, c, d}) Push(v, p, n);
  return v;
}

std::vector<float> TriangleMeshVertices(const engine::TriangleMesh& mesh) {
  std::vector<float> v;
  v.reserve(mesh.indices.size() * 6);
  const size_t count = mesh.vertices.size();
  // Adding to `t` rather than subtracting from the size keeps an empty list from wrapping round.
  // Leftover indices are dropped: of 8, the last two.
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
    if (i0 >= count || i1 >= count || i2 >= count) continue;
    Triangle(v, mesh.vertices[i0], mesh.vertices[i1], mesh.vertices[i2]);
  }
  return v;
}

}  // namespace kolvex::app
