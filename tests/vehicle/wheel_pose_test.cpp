/*
 * Checks Wheel::PoseRotation, which works in the parent's frame, against a slower world-space
 * calculation of the same pose. Each parameterised case gives both sides the same rotations,
 * ground normal and limits, then compares where three axes end up, since q and -q are the same
 * rotation. Two further tests cover values that are kept between calls: a TurnLimit must match its
 * latest angle, and a reused half steer turn must not change the pose by a single bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

#include "engine/math.h"
#include "vehicle/wheel.h"

namespace kolvex {
namespace {

using engine::Quaternion;
using engine::Vector3;

// The visible wheel's pose worked out the long way, in world space: lean the parent's up toward
// the ground normal seen from behind (at most camberMax degrees), turn last frame's up toward that
// by at most the step, steer the parent's forward, and look along it with that up.
Quaternion LongWayLocalRotation(const Quaternion& parent, const Quaternion& previousLocal,
                                bool grounded, const Vector3& groundNormal, float steerAngle,
                                float camberMaxDegrees, float stepDegrees) {
  const Vector3 parentUp = parent * engine::kUp;
  const Vector3 parentForward = parent * engine::kForward;
  const Vector3 parentRight = parent * engine::kRight;
  const Quaternion previous = parent * previousLocal;
  // Projecting along the parent's forward drops the fore-and-aft slope, so only a sideways bank
  // leans the wheel. With no ground contact the target is the parent's own up.
  const Vector3 camberTarget =
      grounded ? engine::Normalized(engine::ProjectOnPlane(groundNormal, parentForward)) : parentUp;
  const Vector3 u =
      engine::RotateTowards(parentUp, camberTarget, camberMaxDegrees * engine::kDeg2Rad, 0.0f);
  // The step limits the change from last frame's up, not the lean itself: 20 degrees off with a
  // step of 1.5 leaves about 18.5 to go.
  const Vector3 up =
      engine::RotateTowards(previous * engine::kUp, u, stepDegrees * engine::kDeg2Rad, 0.0f);
  const float steer = std::min(std::abs(steerAngle), 90.0f) * engine::kDeg2Rad;
  // Forward and right are perpendicular unit vectors, so this sum has unit length. At 90 degrees
  // it is the right axis itself, or its opposite for a negative angle.
  const Vector3 forward =
      parentForward * std::cos(steer) + engine::Sign(steerAngle) * parentRight * std::sin(steer);
  return engine::Inverse(parent) * engine::LookRotation(forward, up);
}

// One row of the table below. Angles are in degrees, and the test normalizes groundNormal, so rows
// may give any length but zero.
struct Case {
  const char* name;
  Vector3 parentEuler;
  Vector3 previousEuler;  // the wheel's rotation in its parent last frame
  bool grounded;
  Vector3 groundNormal;  // world
  float steerAngle;
  float camberMax = 4.0f;
  float step = 1.5f;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WheelPoseTest : public ::testing::TestWithParam<Case> {};

TEST_P(WheelPoseTest, MatchesTheLongWayRound) {
  const Case& c = GetParam();
  const Quaternion parent = engine::Euler(c.parentEuler);
  const Quaternion previous = engine::Euler(c.previousEuler);
  const Vector3 n = engine::Normalized(c.groundNormal);

  Vector3 camberTarget = engine::kUp;
  if (c.grounded) {
    // In the parent's frame forward is z, so clearing z does what ProjectOnPlane does in the
    // world-space version.
    const Vector3 across = engine::Inverse(parent) * n;
    camberTarget = engine::Normalized(Vector3(across.x, across.y, 0.0f));
  }
  Wheel::TurnLimit camberMax;
  Wheel::TurnLimit step;
  camberMax.Set(c.camberMax * engine::kDeg2Rad);
  step.Set(c.step * engine::kDeg2Rad);
  const Quaternion got = Wheel::PoseRotation(previous, camberTarget, c.steerAngle, camberMax, step);
  const Quaternion want =
      LongWayLocalRotation(parent, previous, c.grounded, n, c.steerAngle, c.camberMax, c.step);

  EXPECT_NEAR(engine::Dot(got, got), 1.0f, 1e-5f);
  for (const Vector3& axis : {engine::kForward, engine::kUp, engine::kRight}) {
    const Vector3 a = got * axis;
    const Vector3 b = want * axis;
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
  }
}

// The two trailing numbers, where given, replace the 4 degree camber limit and the 1.5 degree
// step. In "a wide camber limit" the normal (0.3, 1, 0) leans about 16.7 degrees, inside both 40
// and 60, so the wheel takes the whole lean in one frame.
INSTANTIATE_TEST_SUITE_P(
    Poses, WheelPoseTest,
    ::testing::Values(
        Case{"level, settled", {0, 0, 0}, {0, 0, 0}, true, {0, 1, 0}, 0},
        Case{"level, steered right", {0, 0, 0}, {0, 25, 0}, true, {0, 1, 0}, 25},
        Case{"level, steered left", {0, 0, 0}, {0, -8, 0}, true, {0, 1, 0}, -12},
        Case{"steered a quarter turn", {0, 40, 0}, {0, 88, 0}, true, {0, 1, 0}, 90},
        Case{"steering beyond a quarter turn stops there", {0, 0, 0}, {0, 80, 0}, true, {0, 1, 0}, -130},
        Case{"banked within the camber limit", {2, 30, -1}, {0, 10, 1}, true, {0.04f, 1, 0.01f}, 10},
        Case{"banked beyond the camber limit", {0, 200, 0}, {0, 0, 3.5f}, true, {0.5f, 1, 0.2f}, 5},
        Case{"banked the other way", {0, -60, 0}, {0, 0, -3}, true, {-0.6f, 1, -0.3f}, -20},
        Case{"last frame's lean is far off", {5, 15, 8}, {0, 0, 20}, true, {0.02f, 1, 0}, 3},
        Case{"last frame steered, now straight", {-3, 120, 2}, {1, 30, 2}, true, {0.1f, 1, -0.05f}, 0},
        Case{"in the air", {10, 70, -15}, {0, 18, 2}, false, {0, 1, 0}, 18},
        Case{"ground normal along the car", {0, 0, 0}, {0, 0, 1}, true, {0, 0, 1}, 0},
        Case{"a wide camber limit", {0, 0, 0}, {0, 0, 0}, true, {0.3f, 1, 0}, 0, 40, 60},
        Case{"upside down last frame", {0, 0, 0}, {0, 0, 178}, true, {0, 1, 0}, 0},
        Case{"lying on its side last frame", {0, 0, 0}, {0, 0, 95}, true, {0, 1, 0}, 10, 4, 2},
        Case{"no step limit", {0, 0, 0}, {0, 0, 10}, true, {0.05f, 1, 0}, 0, 4, 200},
        Case{"a zero step", {0, 45, 0}, {0, 10, 2}, true, {0.05f, 1, 0}, 10, 4, 0}));

TEST(WheelTurnLimit, FollowsItsAngle) {
  Wheel::TurnLimit limit;
  // The repeats and the run 0, -0, 0 matter to a limit that skips work for an unchanged angle: 0
  // == -0 holds, yet their sines differ in sign. EXPECT_EQ can't see that either, hence the
  // signbit check.
  for (const float angle : {0.3f, 0.3f, -1.2f, 0.0f, -0.0f, 0.0f, 2.5f}) {
    limit.Set(angle);
    EXPECT_EQ(limit.radians, angle);
    EXPECT_EQ(limit.cos, std::cos(angle));
    EXPECT_EQ(limit.sin, std::sin(angle));
    EXPECT_EQ(std::signbit(limit.sin), std::signbit(angle)) << angle;
  }
}

// A wheel keeps its steering's half turn between frames; whatever the steering did meanwhile, the
// pose is the one worked out afresh, to the bit.
TEST(WheelPose, AKeptHalfSteerTurnPosesAsAFreshOne) {
  Wheel::TurnLimit camberMax;
  Wheel::TurnLimit step;
  camberMax.Set(4 * engine::kDeg2Rad);
  step.Set(1.5f * engine::kDeg2Rad);
  Wheel::TurnLimit kept;
  Quaternion previous = engine::Euler(0, 3, 1);
  const Vector3 camberTarget = engine::Normalized(Vector3(0.03f, 1, 0));
  // The last: a steering to the left so slight that its half turn rounds to -0, after +0.
  const float slightlyLeft = -std::numeric_limits<float>::denorm_min();
  for (const float steer : {0.0f, 0.0f, 12.0f, 12.0f, -12.0f, -0.0f, 90.0f, 130.0f, 0.0f, slightlyLeft}) {
    SCOPED_TRACE(steer);
    const Quaternion got = Wheel::PoseRotation(previous, camberTarget, steer, camberMax, step, kept);
    const Quaternion want = Wheel::PoseRotation(previous, camberTarget, steer, camberMax, step);
    // Comparing bytes also tells +0 from -0, which a float comparison would let through.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof(Quaternion)), 0);
    previous = got;
  }
}

}  // namespace
}  // namespace kolvex
