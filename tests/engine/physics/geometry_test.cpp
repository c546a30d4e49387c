#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/physics/internal/geometry.h"

namespace engine::physics_internal {
namespace {

Obb Box(const glm::vec3& center, const glm::vec3& half, const glm::quat& q = glm::quat(1, 0, 0, 0)) {
  Obb b;
  b.center = center;
  b.half = half;
  b.axis[0] = q * glm::vec3(1, 0, 0);
  b.axis[1] = q * glm::vec3(0, 1, 0);
  b.axis[2] = q * glm::vec3(0, 0, 1);
  return b;
}

Obb ScaledAxes(Obb b, float k) {
  for (glm::vec3& a : b.axis) a *= k;
  return b;
}

glm::quat Turn(float degrees, const glm::vec3& axis) {
  return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

// The boxes at rest are answered by their own test; it must agree with the sweep that stands
// still, which the queries use, so triggers and casts never disagree on a touch.
struct BoxCase {
  const char* name;
  Obb a, b;
  bool overlap;
};

TEST(GeometryTest, BoxesAtRestOverlapAsTheStillSweepSays) {
  const float inf = std::numeric_limits<float>::infinity();
  const BoxCase cases[] = {
      {"inside", Box({0, 0, 0}, {2, 2, 2}), Box({0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}), true},
      {"faces touching", Box({0, 0, 0}, {1, 1, 1}), Box({2, 0, 0}, {1, 1, 1}), true},
      {"apart along x", Box({0, 0, 0}, {1, 1, 1}), Box({2.01f, 0, 0}, {1, 1, 1}), false},
      // A corner facing a face: only the face's axis separates.
      {"apart along the other's axis", Box({0, 0, 0}, {1, 1, 1}, Turn(45, {0, 0, 1})),
       Box({2.45f, 0, 0}, {1, 1, 1}), false},
      // Two edges crossing at right angles, a little apart: only an edge-by-edge axis separates.
      {"edges apart", Box({0, 0, 0}, {1, 1, 1}, Turn(45, {0, 0, 1})),
       Box({0, 2.9f, 0}, {1, 1, 1}, Turn(45, {1, 0, 0})), false},
      {"edges crossing", Box({0, 0, 0}, {1, 1, 1}, Turn(45, {0, 0, 1})),
       Box({0, 2.7f, 0}, {1, 1, 1}, Turn(45, {1, 0, 0})), true},
      {"flat box on a face", Box({0, 0, 0}, {1, 0, 1}), Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}), true},
      {"infinite half", Box({0, 0, 0}, {inf, 1, 1}), Box({5, 0, 0}, {1, 1, 1}), true},
      {"centre deep inside a turned box", Box({0.3f, 0.2f, 0}, {0.1f, 0.1f, 0.1f}, Turn(30, {1, 1, 0})),
       Box({0, 0, 0}, {1, 1, 1}, Turn(60, {0, 1, 1})), true},
      {"far from the origin", Box({1e5f, 0, 1e5f}, {0.1f, 0.1f, 0.1f}), Box({1e5f, 0, 1e5f}, {2, 2, 2}), true},
      // Axes a tenth long make a box a tenth the size its halves say: its centre test must not
      // take the halves at their word.
      {"short axes", Box({0.5f, 0, 0}, {0.1f, 0.1f, 0.1f}), ScaledAxes(Box({0, 0, 0}, {1, 1, 1}), 0.1f), false},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OverlapObbObb(c.a, c.b), c.overlap);
    EXPECT_EQ(OverlapObbObb(c.a, c.b), SweepObbObb(c.a, glm::vec3(0.0f), c.b).hit);
    EXPECT_EQ(OverlapObbObb(c.b, c.a), SweepObbObb(c.b, glm::vec3(0.0f), c.a).hit);
  }
}

struct TriangleCase {
  const char* name;
  Obb box;
  glm::vec3 a, b, c;
  bool overlap;
};

TEST(GeometryTest, BoxAndTriangleAtRestOverlapAsTheStillSweepSays) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const glm::vec3 a(-5, 0, -5), b(-5, 0, 5), c(5, 0, 0);
  const TriangleCase cases[] = {
      {"resting on it", Box({0, 1, 0}, {1, 1, 1}), a, b, c, true},
      {"just above", Box({0, 1.01f, 0}, {1, 1, 1}), a, b, c, false},
      {"cut by it", Box({0, 0, 0}, {1, 1, 1}, Turn(30, {1, 0, 1})), a, b, c, true},
      {"beside its edge", Box({6.5f, 0, 0}, {1, 1, 1}), a, b, c, false},
      {"tilted beside a corner", Box({5.9f, 0, 1.2f}, {1, 1, 1}, Turn(45, {0, 1, 0})), a, b, c, false},
      {"around a corner", Box({5.5f, 0, 0}, {1, 1, 1}, Turn(45, {0, 1, 0})), a, b, c, true},
      {"a needle through it", Box({0, 0, 0}, {1, 1, 1}), {0, -3, 0}, {0, 3, 0}, {0, 3, 0}, true},
      {"a needle beside it", Box({0, 0, 0}, {1, 1, 1}), {2, -3, 0}, {2, 3, 0}, {2, 3, 0}, false},
      {"a NaN corner", Box({0, 0, 0}, {1, 1, 1}), {nan, 0, 0}, b, c, false},
  };
  for (const TriangleCase& t : cases) {
    SCOPED_TRACE(t.name);
    const bool still = SweepObbTriangle(t.box, glm::vec3(0.0f), t.a, t.b, t.c).hit;
    EXPECT_EQ(OverlapObbTriangle(t.box, t.a, t.b, t.c), still);
    if (std::isfinite(t.a.x)) {
      EXPECT_EQ(still, t.overlap);
    }
  }
}

// Many boxes and triangles near touching, turned every way: not one answer may differ.
TEST(GeometryTest, AtRestTestsAgreeWithTheStillSweepsNearTouching) {
  uint32_t state = 12345;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1 << 24);  // 0..1
  };
  const auto vec = [&](float scale) { return glm::vec3(next() - 0.5f, next() - 0.5f, next() - 0.5f) * scale; };
  const auto turn = [&] { return glm::normalize(glm::quat(next() - 0.5f, next() - 0.5f, next() - 0.5f, next() - 0.5f)); };
  int overlapping = 0, apart = 0;
  for (int i = 0; i < 4000; ++i) {
    const Obb box = Box(vec(2.0f), glm::vec3(0.2f) + glm::abs(vec(2.0f)), turn());
    const Obb other = Box(vec(5.0f), glm::vec3(0.2f) + glm::abs(vec(2.0f)), turn());
    const bool boxes = OverlapObbObb(box, other);
    ASSERT_EQ(boxes, SweepObbObb(box, glm::vec3(0.0f), other).hit) << "case " << i;
    const glm::vec3 a = vec(6.0f), b = vec(6.0f), c = i % 7 == 0 ? a : vec(6.0f);
    const bool tri = OverlapObbTriangle(box, a, b, c);
    ASSERT_EQ(tri, SweepObbTriangle(box, glm::vec3(0.0f), a, b, c).hit) << "case " << i;
    (boxes ? overlapping : apart) += 1;
    (tri ? overlapping : apart) += 1;
  }
  // Both answers come up often, so the comparison says something.
  EXPECT_GT(overlapping, 1000);
  EXPECT_GT(apart, 1000);
}

}  // namespace
}  // namespace engine::physics_internal
