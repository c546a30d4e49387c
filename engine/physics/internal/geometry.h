#pragma once
// Exact narrow-phase tests of the physics queries (private to engine/physics): rays against
// oriented boxes, and oriented boxes swept against boxes and triangles by the separating axes.

#include <glm/glm.hpp>

namespace engine::physics_internal {

struct Obb {
  glm::vec3 center{0.0f};
  glm::vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // unit, orthogonal
  glm::vec3 half{0.5f};
};

// The ray's first entry into the box within maxDistance. A ray that starts inside the box does
// not hit it (it only leaves it); one that starts on its surface heading in hits at 0.
bool RayObb(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, const Obb& box,
            float* distance, glm::vec3* normal);

struct SweepResult {
  bool hit = false;
  bool startsOverlapping = false;
  float fraction = 0;      // 0..1 along the displacement
  glm::vec3 normal{0.0f};  // of the surface hit, facing the moving box
  glm::vec3 point{0.0f};   // a point of the touching features (approximate for wide contacts)
};

// `box` moved by `displacement` against a box or a triangle.
SweepResult SweepObbObb(const Obb& box, const glm::vec3& displacement, const Obb& target);
SweepResult SweepObbTriangle(const Obb& box, const glm::vec3& displacement, const glm::vec3& a,
                             const glm::vec3& b, const glm::vec3& c);

// Whether two boxes at rest, or a box and a triangle, overlap (touching counts). The same answer
// as the sweeps with no displacement give, to the last bit, for less: no sweep bookkeeping, and
// the cross-product axes are only formed when the face axes leave the question open.
bool OverlapObbObb(const Obb& a, const Obb& b);
bool OverlapObbTriangle(const Obb& box, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);

// The world-space corners of a box, for bounds.
void ObbCorners(const Obb& box, glm::vec3 out[8]);

}  // namespace engine::physics_internal
