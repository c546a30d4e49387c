/*
 * Pins down the conventions of the engine's math: scalars and angles, spring smoothing, vectors,
 * quaternions and matrices. Angles are in degrees, except for the turn limit of the vector
 * RotateTowards, which is in radians, and the axes are left-handed. Results are mostly compared
 * with hand-worked values within a tolerance; rotations are compared by the angle between them,
 * because q and -q are the same turn. Zero vectors, equal ends and poles must give finite, defined
 * results.
 */
#include "engine/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/random.h"

namespace engine {
namespace {

// An absolute tolerance for values of about unit size. Checks on large degree values use a wider
// one, since neighbouring floats near 360 are already about 3e-5 apart.
constexpr float kTol = 1e-5f;

// Compares each component on its own, so a failure shows which axis is off. The tolerance is
// absolute and does not grow with the vector's length.
void ExpectVectorNear(const Vector3& expected, const Vector3& actual, float tolerance = kTol) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Asserted before a result is used further, so that a NaN or infinity is reported where it arises.
bool IsFinite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool IsFinite(const Quaternion& q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// ---------------------------------------------------------------------------------------------
// Scalars

TEST(MathScalarTest, SignOfZeroIsPositive) {
  EXPECT_EQ(Sign(0.0f), 1.0f);
  // Negative zero compares equal to zero and so counts as positive; reading the sign bit would
  // give -1 here.
  EXPECT_EQ(Sign(-0.0f), 1.0f);
  EXPECT_EQ(Sign(3.5f), 1.0f);
  EXPECT_EQ(Sign(-1e-30f), -1.0f);
}

TEST(MathScalarTest, LerpClampsAndUnclampedExtrapolates) {
  EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, -1.0f), 2.0f);
  EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, 3.0f), 4.0f);
  EXPECT_FLOAT_EQ(LerpUnclamped(2.0f, 4.0f, 3.0f), 8.0f);
  ExpectVectorNear({1, 2, 3}, Lerp(kZero, Vector3(1, 2, 3), 7.0f));
}

TEST(MathScalarTest, InverseLerpClampsAndHandlesEqualEnds) {
  EXPECT_FLOAT_EQ(InverseLerp(10.0f, 20.0f, 12.5f), 0.25f);
  EXPECT_FLOAT_EQ(InverseLerp(10.0f, 20.0f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(InverseLerp(10.0f, 20.0f, 30.0f), 1.0f);
  // A falling range, as "1 at standstill, 0 at the threshold" uses it.
  EXPECT_FLOAT_EQ(InverseLerp(1.0f, 0.0f, 0.25f), 0.75f);
  // Equal ends leave a zero range to divide by; the answer is 0, even for a value beyond them.
  EXPECT_EQ(InverseLerp(5.0f, 5.0f, 7.0f), 0.0f);
}

// The tolerance grows with the values: at 1e6 a gap of 0.5 passes and 2 fails, while at 1 a gap of
// 1e-5 is already too wide. Next to zero almost nothing is left of it, so 1e-30 differs from 0.
TEST(MathScalarTest, ApproximatelyUsesRelativeTolerance) {
  EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Approximately(1.0f, 1.00001f));
  EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
  EXPECT_FALSE(Approximately(1e6f, 1e6f + 2.0f));
  EXPECT_TRUE(Approximately(0.0f, 0.0f));
  EXPECT_FALSE(Approximately(0.0f, 1e-30f));
}

TEST(MathScalarTest, MoveTowardsLimitsTheStepAndNeverOvershoots) {
  EXPECT_FLOAT_EQ(MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
  EXPECT_FLOAT_EQ(MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
  // Only 1 is left to go, so a step of 3 ends on 10 and not on 12.
  EXPECT_FLOAT_EQ(MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
  EXPECT_FLOAT_EQ(MoveTowards(5.0f, 5.0f, 0.0f), 5.0f);
}

TEST(MathScalarTest, RepeatAndPingPong) {
  struct Case {
    float t, length, repeat, pingPong;
  };
  // Repeat is a remainder that is never negative, so -10 over 360 gives 350. PingPong folds a
  // cycle of twice the length: 370 is 10 past the turning point at 360 and gives 350, and 5 over 2
  // is 1 into the second cycle of 4.
  for (const Case& c : std::vector<Case>{{370, 360, 10, 350},
                                         {-10, 360, 350, 10},
                                         {3, 2, 1, 1},
                                         {5, 2, 1, 1},
                                         {-1, 2, 1, 1},
                                         {0.5f, 2, 0.5f, 0.5f}}) {
    SCOPED_TRACE(testing::Message() << "t=" << c.t << " length=" << c.length);
    EXPECT_NEAR(Repeat(c.t, c.length), c.repeat, 1e-4f);
    EXPECT_NEAR(PingPong(c.t, c.length), c.pingPong, 1e-4f);
  }
  EXPECT_EQ(Repeat(3.0f, 0.0f), 0.0f);  // no division by zero
}

TEST(MathScalarTest, SmoothStepEasesBetweenEnds) {
  EXPECT_FLOAT_EQ(SmoothStep(2.0f, 4.0f, 0.0f), 2.0f);
  EXPECT_FLOAT_EQ(SmoothStep(2.0f, 4.0f, 1.0f), 4.0f);
  EXPECT_FLOAT_EQ(SmoothStep(2.0f, 4.0f, 0.5f), 3.0f);
  // The curve is 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625.
  EXPECT_FLOAT_EQ(SmoothStep(0.0f, 1.0f, 0.25f), 0.15625f);
  EXPECT_FLOAT_EQ(SmoothStep(2.0f, 4.0f, 5.0f), 4.0f);
}

TEST(MathAngleTest, DeltaAngleTakesTheShorterWayAcross180) {
  struct Case {
    float current, target, delta;
  };
  // Whole turns are taken out until the difference lies within half a turn: 170 to -170 is -340,
  // which becomes 20, and 720 to -45 is -765, which becomes -45.
  for (const Case& c : std::vector<Case>{{170, -170, 20},
                                         {-170, 170, -20},
                                         {350, 10, 20},
                                         {10, 350, -20},
                                         {10, 370, 0},
                                         {0, 540, 180},
                                         {0, 90, 90},
                                         {720, -45, -45}}) {
    SCOPED_TRACE(testing::Message() << c.current << " -> " << c.target);
    EXPECT_NEAR(DeltaAngle(c.current, c.target), c.delta, 1e-4f);
  }
  // Half a turn is equally short both ways, so either sign is accepted.
  const float half = DeltaAngle(0.0f, 180.0f);
  EXPECT_TRUE(half == 180.0f || half == -180.0f);
}

TEST(MathAngleTest, LerpAngleTakesTheShorterArcAndClampsWithoutWrapping) {
  // The result is the start plus a share of the short delta: 170 + 0.5 * 20 = 180, and mirrored
  // -170 - 10 = -180. Both are the same direction, but callers see different numbers because
  // nothing is wrapped.
  EXPECT_NEAR(LerpAngle(170.0f, -170.0f, 0.5f), 180.0f, 1e-4f);
  EXPECT_NEAR(LerpAngle(-170.0f, 170.0f, 0.5f), -180.0f, 1e-4f);
  EXPECT_NEAR(LerpAngle(350.0f, 10.0f, 0.5f), 360.0f, 1e-4f);  // not wrapped
  EXPECT_NEAR(LerpAngle(10.0f, 20.0f, 2.0f), 20.0f, 1e-4f);
  EXPECT_NEAR(LerpAngle(10.0f, 20.0f, -1.0f), 10.0f, 1e-4f);
}

TEST(MathAngleTest, MoveTowardsAngleAcrossZero) {
  EXPECT_NEAR(MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f, 1e-4f);
  EXPECT_NEAR(MoveTowardsAngle(10.0f, 350.0f, 5.0f), 5.0f, 1e-4f);
  // The gap of 20 is within the limit of 30, so the target comes back as it was given: 10, not
  // 370.
  EXPECT_NEAR(MoveTowardsAngle(350.0f, 10.0f, 30.0f), 10.0f, 1e-4f);
}

// A spring simulated at a fixed step until it settles.
struct DampRun {
  std::vector<float> values;
};

// Feeds each result back in as the next start and records it. The velocity parameter holds the
// spring's speed between steps; it is a local copy, so runs do not affect each other.
DampRun RunSmoothDamp(float start, float target, float velocity, float smoothTime, float maxSpeed,
                      float dt, int steps) {
  DampRun run;
  float value = start;
  for (int i = 0; i < steps; ++i) {
    value = SmoothDamp(value, target, velocity, smoothTime, maxSpeed, dt);
    run.values.push_back(value);
  }
  return run;
}

TEST(MathSmoothDampTest, ConvergesWithoutOvershoot) {
  DampRun run = RunSmoothDamp(0.0f, 10.0f, 0.0f, 0.3f, kInfinity, 0.02f, 300);
  float previous = 0.0f;
  for (float v : run.values) {
    EXPECT_GE(v, previous);
    EXPECT_LE(v, 10.0f);
    previous = v;
  }
  EXPECT_NEAR(run.values.back(), 10.0f, 1e-3f);
  // About smoothTime to cover most of the way.
  EXPECT_GT(run.values[29], 5.0f);
  // Index 4 is the state after 5 steps, 0.1 s or a third of smoothTime, and catches a spring that
  // jumps ahead. Index 29 above is after 0.6 s, twice smoothTime.
  EXPECT_LT(run.values[4], 5.0f);
}

TEST(MathSmoothDampTest, FastApproachStopsOnTheTarget) {
  // A large speed toward the target would carry a plain spring past it.
  DampRun run = RunSmoothDamp(0.0f, 1.0f, 100.0f, 0.5f, kInfinity, 0.02f, 200);
  // At 100 units per second, one step of 0.02 s could cover 2 units, twice the whole distance, so
  // the stop at the target is really put to use.
  for (float v : run.values) EXPECT_LE(v, 1.0f);
  EXPECT_FLOAT_EQ(run.values.back(), 1.0f);
}

TEST(MathSmoothDampTest, MaxSpeedLimitsEachStep) {
  DampRun run = RunSmoothDamp(0.0f, 100.0f, 0.0f, 0.1f, 5.0f, 0.02f, 100);
  float previous = 0.0f;
  for (float v : run.values) {
    // 5 units per second over 0.02 s allow 0.1 a step; the factor leaves room for float rounding.
    // The 100 steps can therefore reach about 10, which makes the lower bound of 8 below a close
    // one.
    EXPECT_LE(v - previous, 5.0f * 0.02f * 1.0001f);
    previous = v;
  }
  EXPECT_GT(previous, 8.0f);  // limited, but moving near the limit
}

// Already at the target with no time passed, a velocity worked out as change over time would be
// 0/0. The caller keeps that velocity for later frames, so a NaN in it would spoil them all.
TEST(MathSmoothDampTest, ZeroTimeStepLeavesStateUntouched) {
  float velocity = 2.0f;
  EXPECT_EQ(SmoothDamp(3.0f, 3.0f, velocity, 0.2f, 0.0f), 3.0f);
  EXPECT_EQ(velocity, 2.0f);
  Vector3 v3(1, 0, 0);
  ExpectVectorNear({5, 5, 5}, SmoothDamp(Vector3(5), Vector3(5), v3, 0.2f, 0.0f));
  EXPECT_TRUE(IsFinite(v3));
}

TEST(MathSmoothDampTest, AngleFormCrosses180TheShortWay) {
  float velocity = 0.0f;
  float angle = 170.0f;
  for (int i = 0; i < 200; ++i) {
    float next = SmoothDampAngle(angle, -170.0f, velocity, 0.2f, 0.02f);
    EXPECT_GE(next, angle);  // upward through 180, not back down through 0
    angle = next;
  }
  // The angle settles near 190 rather than -170, as it is not wrapped; DeltaAngle sees the two as
  // one direction.
  EXPECT_NEAR(DeltaAngle(angle, -170.0f), 0.0f, 1e-2f);
}

TEST(MathSmoothDampTest, VectorFormConvergesAlongTheLine) {
  Vector3 velocity(0.0f);
  Vector3 value(0.0f);
  const Vector3 target(3, -4, 12);
  for (int i = 0; i < 300; ++i) {
    value = SmoothDamp(value, target, velocity, 0.3f, 0.02f);
    // The start is the origin, so the dot product rises to 9 + 16 + 144 = 169 at the target and
    // anything above means overshoot. A zero cross product shows the value has not left the
    // straight line.
    EXPECT_LE(Dot(value, target), Dot(target, target) * 1.000001f);
    EXPECT_NEAR(Magnitude(Cross(value, target)), 0.0f, 1e-3f);
  }
  ExpectVectorNear(target, value, 1e-3f);
}

// ---------------------------------------------------------------------------------------------
// Vectors

TEST(MathVectorTest, NormalizedNeverGivesNaN) {
  ExpectVectorNear({0.6f, 0.8f, 0}, Normalized(Vector3(3, 4, 0)));
  // A length of 1e-6 is not zero but counts as too short to have a direction, so the result is
  // exactly zero.
  EXPECT_EQ(Normalized(Vector3(1e-6f, 0, 0)), kZero);
  EXPECT_EQ(Normalized(kZero), kZero);
  EXPECT_EQ(Normalized(Vector2(0, 0)), Vector2(0, 0));
}

TEST(MathVectorTest, CrossFollowsTheLeftHandedAxes) {
  // The component formula is the usual one, (0, 1, 0) x (0, 0, 1) = (1, 0, 0); what makes the
  // frame left-handed is that z points forward.
  ExpectVectorNear(kRight, Cross(kUp, kForward));
  ExpectVectorNear(kUp, Cross(kForward, kRight));
  ExpectVectorNear(kForward, Cross(kRight, kUp));
}

TEST(MathVectorTest, AngleIsUnsignedAndExactForSmallAngles) {
  EXPECT_NEAR(Angle(kForward, kRight), 90.0f, 1e-4f);
  EXPECT_NEAR(Angle(kForward, kBack), 180.0f, 1e-4f);
  EXPECT_NEAR(Angle(Vector3(2, 0, 0), Vector3(5, 5, 0)), 45.0f, 1e-4f);
  // A zero vector has no direction; the agreed answer is 0 instead of a NaN.
  EXPECT_EQ(Angle(kZero, kForward), 0.0f);
  // 1e-4 rad: a dot product through acos in float would read 0 or jump by 0.02 degrees.
  EXPECT_NEAR(Angle(kRight, Vector3(1, 1e-4f, 0)), 1e-4f * kRad2Deg, 1e-6f);
  EXPECT_NEAR(Angle(Vector2(1, 0), Vector2(0, -3)), 90.0f, 1e-4f);
}

TEST(MathVectorTest, SignedAngleIsPositiveFromForwardToRightAboutUp) {
  EXPECT_NEAR(SignedAngle(kForward, kRight, kUp), 90.0f, 1e-4f);
  EXPECT_NEAR(SignedAngle(kForward, kLeft, kUp), -90.0f, 1e-4f);
  // The axis decides the sign alone: turning it over flips the first case's 90 to -90.
  EXPECT_NEAR(SignedAngle(kForward, kRight, kDown), -90.0f, 1e-4f);
  // This direction lies midway between right and back: 90 + 45 = 135.
  EXPECT_NEAR(SignedAngle(kForward, Vector3(1, 0, -1), kUp), 135.0f, 1e-4f);
  // In two dimensions the turn from x towards y is the positive one.
  EXPECT_NEAR(SignedAngle(Vector2(1, 0), Vector2(0, 1)), 90.0f, 1e-4f);
  EXPECT_NEAR(SignedAngle(Vector2(1, 0), Vector2(0, -1)), -90.0f, 1e-4f);
}

TEST(MathVectorTest, ProjectionsSplitAVector) {
  const Vector3 v(1, 2, 3);
  // The axis need not have unit length: 10 / 25 * (0, 5, 0) = (0, 2, 0).
  ExpectVectorNear({0, 2, 0}, Project(v, Vector3(0, 5, 0)));
  ExpectVectorNear({1, 0, 3}, ProjectOnPlane(v, Vector3(0, 5, 0)));
  ExpectVectorNear(v, Project(v, Normalized(v)));
  // A zero axis must not be divided by. Nothing of v lies along it, so the projection is zero and
  // the plane part below is the whole of v.
  ExpectVectorNear(kZero, Project(v, kZero));
  ExpectVectorNear(v, ProjectOnPlane(v, kZero));
  const Vector3 n = Normalized(Vector3(1, 1, 0));
  ExpectVectorNear(v, Project(v, n) + ProjectOnPlane(v, n));
  EXPECT_NEAR(Dot(ProjectOnPlane(v, n), n), 0.0f, kTol);
}

TEST(MathVectorTest, ClampMoveReflectScale) {
  // Length 10 cut to 5 halves each component; the next vector, about 1.41 long, is within the
  // limit and stays as it is.
  ExpectVectorNear({3, 4, 0}, ClampMagnitude(Vector3(6, 8, 0), 5.0f));
  ExpectVectorNear({1, 1, 0}, ClampMagnitude(Vector3(1, 1, 0), 5.0f));
  ExpectVectorNear({3, 0, 0}, MoveTowards(kZero, Vector3(10, 0, 0), 3.0f));
  ExpectVectorNear({10, 0, 0}, MoveTowards(Vector3(9, 0, 0), Vector3(10, 0, 0), 3.0f));
  // Only the part along the normal changes sign, so a fall of 1 becomes a rise of 1.
  ExpectVectorNear({1, 1, 0}, Reflect(Vector3(1, -1, 0), kUp));
  ExpectVectorNear({2, -6, 12}, Scale(Vector3(1, 2, 3), Vector3(2, -3, 4)));
  EXPECT_NEAR(Distance(Vector3(1, 1, 1), Vector3(4, 5, 1)), 5.0f, kTol);
}

TEST(MathVectorTest, SlerpTurnsDirectionAndBlendsLength) {
  // Direction and length are blended apart: halfway between lengths 2 and 4 is 3, at 45 degrees. A
  // straight blend would give (1, 0, 2), only about 2.24 long.
  const Vector3 half = Slerp(Vector3(2, 0, 0), Vector3(0, 0, 4), 0.5f);
  EXPECT_NEAR(Magnitude(half), 3.0f, kTol);
  EXPECT_NEAR(Angle(half, kRight), 45.0f, 1e-3f);
  ExpectVectorNear({0, 0, 4}, Slerp(Vector3(2, 0, 0), Vector3(0, 0, 4), 3.0f));
  const Vector3 beyond = SlerpUnclamped(kRight, kForward, 2.0f);
  ExpectVectorNear(kLeft, beyond);
  // Opposite directions still turn, through a perpendicular.
  const Vector3 across = Slerp(kForward, kBack, 0.5f);
  ASSERT_TRUE(IsFinite(across));
  EXPECT_NEAR(Magnitude(across), 1.0f, kTol);
  // Opposite ends do not say which plane to turn in, so the test asks for a right angle and not
  // for one particular perpendicular.
  EXPECT_NEAR(Dot(across, kForward), 0.0f, kTol);
}

TEST(MathVectorTest, RotateTowardsLimitsTurnAndLengthChange) {
  // The limits are a turn of pi/4 radians and a length change of 1, so length 2 on its way to 5
  // stops at 3. With both limits out of reach, as in the last check, the target itself is
  // returned.
  const Vector3 turned = RotateTowards(kForward * 2.0f, kRight * 5.0f, kPi / 4.0f, 1.0f);
  EXPECT_NEAR(Angle(turned, kForward), 45.0f, 1e-3f);
  EXPECT_NEAR(Angle(turned, kRight), 45.0f, 1e-3f);
  EXPECT_NEAR(Magnitude(turned), 3.0f, kTol);
  ExpectVectorNear(kRight * 5.0f, RotateTowards(kForward * 2.0f, kRight * 5.0f, kPi, kInfinity));
}

// ---------------------------------------------------------------------------------------------
// Rotations

TEST(MathRotationTest, YawPitchRollTurnTheAxesAsTheFrameSays) {
  ExpectVectorNear(kRight, Euler(0, 90, 0) * kForward);  // yaw +90: forward becomes right
  ExpectVectorNear(kBack, Euler(0, 90, 0) * kRight);
  ExpectVectorNear(kDown, Euler(90, 0, 0) * kForward);   // pitch +90: nose down
  ExpectVectorNear(kUp, Euler(0, 0, 90) * kRight);       // roll +90 about forward
  ExpectVectorNear(kRight, AngleAxis(90, kUp) * kForward);
}

TEST(MathRotationTest, EulerAppliesZThenXThenY) {
  // Quaternion products act from right to left: the roll about forward comes first, the yaw about
  // up last.
  const Quaternion expected = AngleAxis(30, kUp) * AngleAxis(20, kRight) * AngleAxis(10, kForward);
  EXPECT_NEAR(Angle(expected, Euler(20, 30, 10)), 0.0f, 1e-3f);
  EXPECT_NEAR(Angle(expected, Euler(Vector3(20, 30, 10))), 0.0f, 1e-3f);
  // A different order gives a different rotation, so the test above can tell.
  const Quaternion xyz = AngleAxis(20, kRight) * AngleAxis(30, kUp) * AngleAxis(10, kForward);
  EXPECT_GT(Angle(xyz, Euler(20, 30, 10)), 1.0f);
}

TEST(MathRotationTest, EulerAnglesInvertsEulerWithin0To360) {
  struct Case {
    Vector3 in;
    Vector3 out;
  };
  // The pitches stay short of 90 either way, so each rotation has one reading: -30 comes back as
  // 330 and a yaw of 720 as 0.
  const std::vector<Case> cases{
      {{0, 0, 0}, {0, 0, 0}},          {{10, 20, 30}, {10, 20, 30}},
      {{-30, 0, 0}, {330, 0, 0}},      {{0, -90, 0}, {0, 270, 0}},
      {{45, 135, -60}, {45, 135, 300}}, {{-80, 359, 1}, {280, 359, 1}},
      {{89, 10, 20}, {89, 10, 20}},    {{0, 0, 180}, {0, 0, 180}},
      {{0, 720, 0}, {0, 0, 0}},        {{60, 200, 100}, {60, 200, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << c.in.x << ", " << c.in.y << ", " << c.in.z);
    const Vector3 e = EulerAngles(Euler(c.in));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
      // DeltaAngle lets 359.999 match 0, where a plain difference would be off by almost 360.
      EXPECT_NEAR(DeltaAngle(e[i], c.out[i]), 0.0f, 2e-3f) << "component " << i;
    }
  }
}

TEST(MathRotationTest, EulerAnglesAtThePolesPutsTheTurnIntoYaw) {
  struct Case {
    Vector3 in;
    Vector3 out;
  };
  // Pitch +-90: yaw and roll turn about the same axis; roll is reported as 0.
  const std::vector<Case> cases{
      {{90, 0, 0}, {90, 0, 0}},     {{90, 30, 0}, {90, 30, 0}},   {{90, 30, 10}, {90, 20, 0}},
      {{-90, 0, 0}, {270, 0, 0}},   {{-90, 30, 10}, {270, 40, 0}}, {{270, 100, 0}, {270, 100, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << c.in.x << ", " << c.in.y << ", " << c.in.z);
    const Quaternion q = Euler(c.in);
    const Vector3 e = EulerAngles(q);
    ASSERT_TRUE(IsFinite(e));
    // Other angles than the input may describe the same rotation, so the rotation is rebuilt and
    // compared before the reported angles are.
    EXPECT_NEAR(Angle(Euler(e), q), 0.0f, 1e-2f);
    for (int i = 0; i < 3; ++i) {
      // At +90 yaw and roll work against each other, so 30 and 10 read as a yaw of 20; at -90 they
      // add up to 40.
      EXPECT_NEAR(DeltaAngle(e[i], c.out[i]), 0.0f, 0.05f) << "component " << i;
    }
  }
}

TEST(MathRotationTest, EulerRoundTripHoldsForAnyRotationAndNearThePoles) {
  // The fixed seed repeats the same rotations on each run, so a failing index can be looked into
  // again.
  Random random(7);
  for (int i = 0; i < 2000; ++i) {
    const Quaternion q = random.rotation();
    EXPECT_LT(Angle(Euler(EulerAngles(q)), q), 1e-3f) << "rotation " << i;
  }
  // Small steps across both poles, with yaw and roll set, would show a jump where special handling
  // of the pole begins or ends.
  for (float pitch = 89.5f; pitch <= 90.5f; pitch += 0.01f) {
    for (float sign : {1.0f, -1.0f}) {
      const Quaternion q = Euler(sign * pitch, 37.0f, -71.0f);
      EXPECT_LT(Angle(Euler(EulerAngles(q)), q), 1e-3f) << "pitch " << sign * pitch;
    }
  }
}

TEST(MathRotationTest, LookRotationPointsForwardWithUpAsClose) {
  const Quaternion q = LookRotation(Vector3(1, 0, 0));
  ExpectVectorNear(kRight, q * kForward);
  ExpectVectorNear(kUp, q * kUp);
  EXPECT_NEAR(Angle(q, Euler(0, 90, 0)), 0.0f, 1e-3f);

  const Vector3 forward(3, -2, 5);
  // This up is neither of unit length nor square to forward, so only its part across forward can
  // survive, normalized.
  const Vector3 up(0.3f, 1, -0.2f);
  const Quaternion r = LookRotation(forward, up);
  ExpectVectorNear(Normalized(forward), r * kForward);
  const Vector3 rUp = r * kUp;
  EXPECT_NEAR(Dot(rUp, Normalized(forward)), 0.0f, kTol);
  ExpectVectorNear(Normalized(ProjectOnPlane(up, forward)), rUp);
  // Right-hand side follows the left-handed frame: right = up x forward.
  ExpectVectorNear(Normalized(Cross(rUp, forward)), r * kRight);
}

TEST(MathRotationTest, LookRotationDegenerateInput) {
  EXPECT_NEAR(Angle(LookRotation(kZero), Identity()), 0.0f, 1e-4f);
  // Looking along up leaves the roll open, so only the forward direction is checked.
  for (const Vector3& f : {kUp, kDown, Vector3(0, 5, 0)}) {
    const Quaternion q = LookRotation(f, kUp);
    ASSERT_TRUE(IsFinite(q));
    ExpectVectorNear(Normalized(f), q * kForward);
  }
  const Quaternion zeroUp = LookRotation(kRight, kZero);
  ASSERT_TRUE(IsFinite(zeroUp));
  ExpectVectorNear(kRight, zeroUp * kForward);
}

TEST(MathRotationTest, FromToRotationTurnsOneDirectionIntoAnother) {
  // Opposite directions have a zero cross product and so give no axis for their half turn; the
  // last pair differs in length only and needs no turn.
  const std::vector<std::pair<Vector3, Vector3>> pairs{
      {kForward, kRight}, {Vector3(1, 2, 3), Vector3(-3, 0.5f, 2)}, {kForward, kBack},
      {kUp, kDown},       {kRight, Vector3(4, 0, 0)}};
  for (const auto& [from, to] : pairs) {
    const Quaternion q = FromToRotation(from, to);
    ASSERT_TRUE(IsFinite(q));
    ExpectVectorNear(Normalized(to), q * Normalized(from));
    // Turning by just the angle between the directions rules out a longer way round or an added
    // twist.
    EXPECT_NEAR(Angle(q, Identity()), Angle(from, to), 1e-2f);
  }
  EXPECT_NEAR(Angle(FromToRotation(kZero, kUp), Identity()), 0.0f, 1e-4f);
}

TEST(MathRotationTest, AngleAxisRoundTrip) {
  float angle = 0;
  Vector3 axis;
  // The axis goes in with length 2 and comes back normalized.
  ToAngleAxis(AngleAxis(75, Vector3(0, 2, 0)), angle, axis);
  EXPECT_NEAR(angle, 75.0f, 1e-3f);
  ExpectVectorNear(kUp, axis);
  // The angle is reported without a sign, so -75 about up returns as 75 about down.
  ToAngleAxis(AngleAxis(-75, kUp), angle, axis);
  EXPECT_NEAR(angle, 75.0f, 1e-3f);
  ExpectVectorNear(kDown, axis);
  // No turn has no axis of its own; right is returned so that the caller still gets a unit vector.
  ToAngleAxis(Identity(), angle, axis);
  EXPECT_EQ(angle, 0.0f);
  ExpectVectorNear(kRight, axis);
  EXPECT_NEAR(Angle(AngleAxis(90, kZero), Identity()), 0.0f, 1e-4f);
}

TEST(MathRotationTest, SlerpHalfwayClampedAndShorterArc) {
  const Quaternion a = Identity();
  const Quaternion b = Euler(0, 90, 0);
  EXPECT_NEAR(Angle(Slerp(a, b, 0.5f), Euler(0, 45, 0)), 0.0f, 1e-3f);
  EXPECT_NEAR(Angle(Slerp(a, b, 2.0f), b), 0.0f, 1e-3f);
  EXPECT_NEAR(Angle(SlerpUnclamped(a, b, 2.0f), Euler(0, 180, 0)), 0.0f, 1e-2f);
  // -b is the same rotation; the interpolation must still take the 45 degree way.
  EXPECT_NEAR(Angle(Slerp(a, -b, 0.5f), Euler(0, 45, 0)), 0.0f, 1e-3f);
  EXPECT_NEAR(Angle(Lerp(a, -b, 0.5f), Euler(0, 45, 0)), 0.0f, 1e-3f);
  const Quaternion n = Lerp(a, b, 0.3f);
  // Blending two unit quaternions component by component gives one shorter than 1, which must be
  // normalized to remain a rotation.
  EXPECT_NEAR(glm::dot(n, n), 1.0f, 1e-5f);
  // Nearly equal rotations.
  EXPECT_NEAR(Angle(Slerp(a, Euler(0, 0.02f, 0), 0.5f), Euler(0, 0.01f, 0)), 0.0f, 1e-3f);
}

TEST(MathRotationTest, RotateTowardsStopsAtTheLimit) {
  const Quaternion from = Identity();
  const Quaternion to = Euler(0, 90, 0);
  EXPECT_NEAR(Angle(RotateTowards(from, to, 30.0f), Euler(0, 30, 0)), 0.0f, 1e-3f);
  EXPECT_NEAR(Angle(RotateTowards(from, to, 120.0f), to), 0.0f, 1e-3f);
  EXPECT_NEAR(Angle(RotateTowards(from, to, 0.0f), from), 0.0f, 1e-3f);
  // A negative limit turns away from the target, here 30 degrees to the other side.
  EXPECT_NEAR(Angle(RotateTowards(from, to, -30.0f), Euler(0, -30, 0)), 0.0f, 1e-3f);
}

TEST(MathRotationTest, AngleBetweenRotations) {
  EXPECT_NEAR(Angle(Euler(0, 10, 0), Euler(0, 70, 0)), 60.0f, 1e-3f);
  // A yaw of 270 is 90 the other way round, and the shorter way counts.
  EXPECT_NEAR(Angle(Identity(), Euler(0, 270, 0)), 90.0f, 1e-3f);
  // The cosine of half this angle is about 4e-9 below 1, less than a float can hold, so acos of
  // the dot product would read 0.
  EXPECT_NEAR(Angle(Identity(), Euler(0, 0.01f, 0)), 0.01f, 1e-4f);
  EXPECT_NEAR(Angle(Euler(30, 40, 50), -Euler(30, 40, 50)), 0.0f, 1e-4f);
  const Quaternion q = Euler(12, 34, 56);
  EXPECT_NEAR(Angle(Inverse(q) * q, Identity()), 0.0f, 1e-3f);
  EXPECT_NEAR(std::abs(Dot(q, q)), 1.0f, 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// Matrices

TEST(MathMatrixTest, TrsScalesThenRotatesThenMoves) {
  const Matrix4x4 m = TRS(Vector3(1, 2, 3), Euler(0, 90, 0), Vector3(2, 2, 2));
  // Forward (0, 0, 1) scales to (0, 0, 2), turns to (2, 0, 0) and moves to (3, 2, 3).
  ExpectVectorNear({3, 2, 3}, MultiplyPoint(m, kForward));
  ExpectVectorNear({3, 2, 3}, MultiplyPoint3x4(m, kForward));
  // A vector is a direction, so the translation is left out while rotation and scale still apply.
  ExpectVectorNear({2, 0, 0}, MultiplyVector(m, kForward));
  const Matrix4x4 nonUniform = TRS(kZero, Identity(), Vector3(1, 2, 3));
  ExpectVectorNear({1, 2, 3}, MultiplyPoint(nonUniform, kOne));
}

TEST(MathMatrixTest, MultiplyPointDividesByW) {
  Matrix4x4 m(1.0f);
  // Gives each transformed point w = 2: MultiplyPoint halves (2, 4, 6), while the 3x4 form ignores
  // w and returns it whole.
  m[3][3] = 2.0f;
  ExpectVectorNear({1, 2, 3}, MultiplyPoint(m, Vector3(2, 4, 6)));
  ExpectVectorNear({2, 4, 6}, MultiplyPoint3x4(m, Vector3(2, 4, 6)));
}

}  // namespace
}  // namespace engine
