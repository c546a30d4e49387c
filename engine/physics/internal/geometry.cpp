#include "engine/physics/internal/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::physics_internal {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

void BoxVertices(const Obb& b, glm::vec3 out[8]) {
  // Each corner is the centre plus or minus each half axis, added in that order; a half axis
  // times -1 is the negated product exactly, so each product is formed once.
  const glm::vec3 e[3] = {b.axis[0] * b.half.x, b.axis[1] * b.half.y, b.axis[2] * b.half.z};
  int k = 0;
  for (int sx = 0; sx < 2; ++sx) {
    const glm::vec3 x = sx ? e[0] : -e[0];
    for (int sy = 0; sy < 2; ++sy) {
      const glm::vec3 y = sy ? e[1] : -e[1];
      for (int sz = 0; sz < 2; ++sz) {
        out[k++] = b.center + x + y + (sz ? e[2] : -e[2]);
      }
    }
  }
}

// The centre of the box's feature (face, edge or vertex) that faces direction n, with the number of
// its vertices (4, 2 or 1).
glm::vec3 BoxSupportFeature(const Obb& b, const glm::vec3& n, int* count) {
  glm::vec3 p = b.center;
  int zeros = 0;
  for (int i = 0; i < 3; ++i) {
    const float d = glm::dot(b.axis[i], n);
    if (std::abs(d) < 1e-3f) {
      ++zeros;
    } else {
      p += b.axis[i] * (b.half[i] * (d > 0 ? 1.0f : -1.0f));
    }
  }
  *count = 1 << std::min(zeros, 2);
  return p;
}

glm::vec3 VertexSupportFeature(const glm::vec3* v, int n, const glm::vec3& dir, int* count) {
  float best = -kInf;
  for (int i = 0; i < n; ++i) best = std::max(best, glm::dot(v[i], dir));
  glm::vec3 sum(0.0f);
  int k = 0;
  for (int i = 0; i < n; ++i) {
    if (glm::dot(v[i], dir) >= best - 1e-3f) {
      sum += v[i];
      ++k;
    }
  }
  *count = k;
  return sum / static_cast<float>(std::max(k, 1));
}

// A box and a convex set given by its vertices, projected onto the unit axis L: the box's centre
// and half extent along it, and the set's extent.
struct AxisProjection {
  float pA, rA, bMin, bMax;
};
AxisProjection ProjectOnAxis(const Obb& box, const glm::vec3* verts, int nverts, const glm::vec3& L) {
  AxisProjection a;
  a.pA = glm::dot(box.center, L);
  a.rA = box.half.x * std::abs(glm::dot(box.axis[0], L)) + box.half.y * std::abs(glm::dot(box.axis[1], L)) +
         box.half.z * std::abs(glm::dot(box.axis[2], L));
  a.bMin = kInf;
  a.bMax = -kInf;
  for (int i = 0; i < nverts; ++i) {
    const float p = glm::dot(verts[i], L);
    a.bMin = std::min(a.bMin, p);
    a.bMax = std::max(a.bMax, p);
  }
  return a;
}

// The separating-axis sweep of a box against a convex set given by its vertices and candidate axes.
SweepResult Sweep(const Obb& box, const glm::vec3& d, const glm::vec3* verts, int nverts,
                  const glm::vec3* axes, int naxes) {
  SweepResult r;
  float tEnter = -kInf;
  float tExit = kInf;
  glm::vec3 enterNormal(0.0f);
  for (int k = 0; k < naxes; ++k) {
    const float len2 = glm::dot(axes[k], axes[k]);
    if (!(len2 > 1e-10f)) continue;  // parallel edges give no axis
    const glm::vec3 L = axes[k] / std::sqrt(len2);
    const auto [pA, rA, bMin, bMax] = ProjectOnAxis(box, verts, nverts, L);
    const float s = glm::dot(d, L);
    if (std::abs(s) < 1e-9f) {
      if (pA + rA < bMin || pA - rA > bMax) return r;  // separated for the whole motion
      continue;
    }
    float t0, t1;
    glm::vec3 n;
    if (s > 0) {
      t0 = (bMin - rA - pA) / s;
      t1 = (bMax + rA - pA) / s;
      n = -L;
    } else {
      t0 = (bMax + rA - pA) / s;
      t1 = (bMin - rA - pA) / s;
      n = L;
    }
    if (t0 > tEnter) {
      tEnter = t0;
      enterNormal = n;
    }
    tExit = std::min(tExit, t1);
    if (tEnter > tExit || tEnter > 1.0f || tExit < 0.0f) return r;
  }
  r.hit = true;
  if (tEnter <= 0.0f) {
    r.startsOverlapping = true;
    r.fraction = 0;
    r.normal = glm::vec3(0.0f);
    r.point = box.center;
    return r;
  }
  r.fraction = tEnter;
  r.normal = enterNormal;
  Obb moved = box;
  moved.center += d * tEnter;
  int boxCount = 0, otherCount = 0;
  const glm::vec3 boxPoint = BoxSupportFeature(moved, -enterNormal, &boxCount);
  const glm::vec3 otherPoint = VertexSupportFeature(verts, nverts, enterNormal, &otherCount);
  r.point = otherCount < boxCount ? otherPoint : boxPoint;
  return r;
}

// One separating-axis test of a box at rest against a convex set given by its vertices, with the
// sweep's arithmetic: 1 when the axis separates them, 0 when it does not (or gives no axis), -1
// when the axis is not finite (then only the sweep itself gives its answer).
int SeparatesAtRest(const Obb& box, const glm::vec3* verts, int nverts, const glm::vec3& axis) {
  const float len2 = glm::dot(axis, axis);
  if (!(len2 > 1e-10f)) return 0;  // parallel edges give no axis
  const glm::vec3 L = axis / std::sqrt(len2);
  const float s = glm::dot(glm::vec3(0.0f), L);
  if (!(std::abs(s) < 1e-9f)) return -1;
  const auto [pA, rA, bMin, bMax] = ProjectOnAxis(box, verts, nverts, L);
  return pA + rA < bMin || pA - rA > bMax ? 1 : 0;
}

// The sweep with no displacement visits every axis until one separates, and its answer does not
// depend on their order; this visits the same axes, forming each only when it is reached.
template <class AxisAt>
bool OverlapAtRest(const Obb& box, const glm::vec3* verts, int nverts, int naxes, AxisAt&& axisAt) {
  for (int k = 0; k < naxes; ++k) {
    const int r = SeparatesAtRest(box, verts, nverts, axisAt(k));
    if (r == 1) return false;
    if (r < 0) {
      glm::vec3 axes[15];
      for (int j = 0; j < naxes; ++j) axes[j] = axisAt(j);
      return Sweep(box, glm::vec3(0.0f), verts, nverts, axes, naxes).hit;
    }
  }
  return true;
}

}  // namespace

bool RayObb(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, const Obb& box,
            float* distance, glm::vec3* normal) {
  const glm::vec3 rel = origin - box.center;
  float tMin = -kInf, tMax = kInf;
  int enterAxis = -1;
  float enterSign = 0;
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    const float o = glm::dot(rel, box.axis[i]);
    const float v = glm::dot(dir, box.axis[i]);
    const float h = box.half[i];
    if (!(std::abs(o) < h)) inside = false;
    if (std::abs(v) < 1e-12f) {
      if (o < -h || o > h) return false;
      continue;
    }
    float t1 = (-h - o) / v;
    float t2 = (h - o) / v;
    float sign = -1.0f;  // entering through the -axis face
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1.0f;
    }
    if (t1 > tMin) {
      tMin = t1;
      enterAxis = i;
      enterSign = sign;
    }
    tMax = std::min(tMax, t2);
    if (tMin > tMax) return false;
  }
  if (inside || enterAxis < 0 || tMin < 0.0f || tMin > maxDistance) return false;
  *distance = tMin;
  *normal = box.axis[enterAxis] * enterSign;
  return true;
}

SweepResult SweepObbObb(const Obb& box, const glm::vec3& displacement, const Obb& target) {
  glm::vec3 verts[8];
  BoxVertices(target, verts);
  glm::vec3 axes[15];
  int n = 0;
  for (int i = 0; i < 3; ++i) axes[n++] = box.axis[i];
  for (int i = 0; i < 3; ++i) axes[n++] = target.axis[i];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) axes[n++] = glm::cross(box.axis[i], target.axis[j]);
  }
  return Sweep(box, displacement, verts, 8, axes, n);
}

SweepResult SweepObbTriangle(const Obb& box, const glm::vec3& displacement, const glm::vec3& a,
                             const glm::vec3& b, const glm::vec3& c) {
  const glm::vec3 verts[3] = {a, b, c};
  const glm::vec3 edges[3] = {b - a, c - b, a - c};
  glm::vec3 axes[13];
  int n = 0;
  axes[n++] = glm::cross(edges[0], c - a);
  for (int i = 0; i < 3; ++i) axes[n++] = box.axis[i];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) axes[n++] = glm::cross(box.axis[i], edges[j]);
  }
  return Sweep(box, displacement, verts, 3, axes, n);
}

namespace {

// Whether the centre of `inner` lies inside `outer` by a clearance far beyond what rounding can
// reach in the separating-axis test (a ball that wide around the centre is inside `outer`, so
// along any axis the boxes' extents overlap by at least that much): then no axis separates them
// and the test's answer is known. Boxes whose axes are not orthonormal are left to the test.
bool CentreDeepInside(const Obb& inner, const Obb& outer) {
  const glm::vec3* a = outer.axis;
  constexpr float kSquare = 1e-4f;
  for (int i = 0; i < 3; ++i) {
    if (!(std::abs(glm::dot(a[i], a[i]) - 1.0f) < kSquare)) return false;
    if (!(std::abs(glm::dot(a[i], a[(i + 1) % 3])) < kSquare)) return false;
  }
  const float scale = glm::length(inner.center) + glm::length(outer.center) + inner.half.x + inner.half.y +
                      inner.half.z + outer.half.x + outer.half.y + outer.half.z + 1.0f;
  const float clearance = 1e-4f * scale;  // not finite for non-finite boxes: then nothing passes
  const glm::vec3 d = inner.center - outer.center;
  for (int i = 0; i < 3; ++i) {
    if (!(std::abs(glm::dot(d, a[i])) <= outer.half[i] - clearance)) return false;
  }
  return true;
}

}  // namespace

bool OverlapObbObb(const Obb& box, const Obb& target) {
  // Boxes that stay overlapping (a car inside a zone) are most of the overlaps asked for.
  if (CentreDeepInside(box, target) || CentreDeepInside(target, box)) return true;
  glm::vec3 verts[8];
  BoxVertices(target, verts);
  return OverlapAtRest(box, verts, 8, 15, [&](int k) {
    if (k < 3) return box.axis[k];
    if (k < 6) return target.axis[k - 3];
    return glm::cross(box.axis[(k - 6) / 3], target.axis[(k - 6) % 3]);
  });
}

bool OverlapObbTriangle(const Obb& box, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  const glm::vec3 verts[3] = {a, b, c};
  return OverlapAtRest(box, verts, 3, 13, [&](int k) {
    if (k == 0) return glm::cross(b - a, c - a);
    if (k < 4) return box.axis[k - 1];
    const int j = (k - 4) % 3;
    const glm::vec3 edge = j == 0 ? b - a : j == 1 ? c - b : a - c;
    return glm::cross(box.axis[(k - 4) / 3], edge);
  });
}

void ObbCorners(const Obb& box, glm::vec3 out[8]) { BoxVertices(box, out); }

}  // namespace engine::physics_internal
