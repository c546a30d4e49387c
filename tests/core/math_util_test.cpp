/*
 * Checks angle wrapping, degree conversion, the easing curves and the recursive setting of layers.
 * Wrapping is tried on ordinary angles and then on infinite, NaN and huge ones, where the point is
 * that the call returns at all. The easing functions sit in one table, so a single loop checks the
 * ends, the midpoint and the rise of each curve. The layer test needs a running
 * engine::Application for its game objects; the others are plain arithmetic.
 */
#include "core/math_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/easing.h"

namespace kolvex {
namespace {

using engine::Vector3;

TEST(MathUtilTest, WrapAngleStepsByFullTurns) {
  struct Case {
    float angle, min, max, expected;
  };
  // The range includes min and leaves out max, so 180 becomes -180 while -180 stays. -725 in [0,
  // 360) takes three turns: -365, -5, 355.
  for (const Case& c : std::vector<Case>{{370, -180, 180, 10},
                                         {-190, -180, 180, 170},
                                         {180, -180, 180, -180},
                                         {-180, -180, 180, -180},
                                         {179.5f, -180, 180, 179.5f},
                                         {1080, -180, 180, 0},
                                         {720, 0, 360, 0},
                                         {-0.5f, 0, 360, 359.5f},
                                         {-725, 0, 360, 355}}) {
    SCOPED_TRACE(testing::Message() << c.angle << " in [" << c.min << ", " << c.max << ")");
    EXPECT_FLOAT_EQ(MathUtil::WrapAngle(c.angle, c.min, c.max), c.expected);
  }
}

TEST(MathUtilTest, WrapAngleReturnsForExtremeInput) {
  const float inf = std::numeric_limits<float>::infinity();
  // Infinity minus 360 is still infinity, so stepping until the angle is in range would never end.
  // Such input comes back unchanged, as does 10 when a bound is infinite.
  EXPECT_EQ(MathUtil::WrapAngle(inf, -180, 180), inf);
  EXPECT_TRUE(std::isnan(MathUtil::WrapAngle(std::nanf(""), -180, 180)));
  EXPECT_EQ(MathUtil::WrapAngle(10, -inf, 180), 10.0f);
  // Steps of 360 vanish in rounding this far out; the result is still a wrapped angle.
  for (float far : {1e9f, -1e9f, 3e38f}) {
    // Neighbouring floats near 1e9 are 64 apart, so no exact angle can be expected, only one
    // inside the range.
    const float wrapped = MathUtil::WrapAngle(far, -180, 180);
    EXPECT_GE(wrapped, -180.0f) << far;
    EXPECT_LT(wrapped, 180.0f) << far;
  }
}

TEST(MathUtilTest, WrapEulerBringsEachComponentIntoHalfOpenRange) {
  // 540 less one turn is 180, which the range leaves out, so it needs a second turn to reach -180.
  const Vector3 wrapped = MathUtil::WrapEuler(Vector3(180, -180, 540));
  EXPECT_EQ(wrapped, Vector3(-180, -180, -180));
  const Vector3 other = MathUtil::WrapEuler(Vector3(359, 181, -181));
  EXPECT_FLOAT_EQ(other.x, -1);
  EXPECT_FLOAT_EQ(other.y, -179);
  EXPECT_FLOAT_EQ(other.z, 179);
}

TEST(MathUtilTest, DegreesToRadians) {
  const Vector3 r = MathUtil::DegreesToRadians(Vector3(180, 90, -45));
  EXPECT_NEAR(r.x, 3.14159265f, 1e-6f);
  EXPECT_NEAR(r.y, 1.57079633f, 1e-6f);
  EXPECT_NEAR(r.z, -0.78539816f, 1e-6f);
}

TEST(EasingTest, EveryCurveRunsFromZeroToOneAndRises) {
  struct Curve {
    std::string name;
    std::function<float(float)> f;
    float atHalf;
  };
  // The halves follow from the formulas: 1 - 0.5^2 = 0.75, 1 - 0.5^4 = 0.9375, 0.5^4 = 0.0625, and
  // 1 - sqrt(1 - 0.5^2) for the circle.
  const std::vector<Curve> curves{
      {"EaseOutQuad", Easing::EaseOutQuad, 0.75f},
      {"EaseOutQuart", Easing::EaseOutQuart, 0.9375f},
      {"EaseInQuart", Easing::EaseInQuart, 0.0625f},
      {"EaseInSine", Easing::EaseInSine, 1.0f - std::sqrt(0.5f)},
      {"EaseOutSine", Easing::EaseOutSine, std::sqrt(0.5f)},
      {"EaseInOutSine", Easing::EaseInOutSine, 0.5f},
      {"EaseInCirc", Easing::EaseInCirc, 1.0f - std::sqrt(0.75f)},
  };
  for (const Curve& c : curves) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.f(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(c.f(1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(c.f(0.5f), c.atHalf, 1e-6f);
    float previous = c.f(0.0f);
    for (int i = 1; i <= 100; ++i) {
      const float v = c.f(i / 100.0f);
      // Equal neighbours are allowed because rounding can flatten a curve: near its end
      // EaseOutQuart is 1 - 0.01^4, which is 1 as a float.
      EXPECT_GE(v, previous) << "t = " << i / 100.0f;
      previous = v;
    }
  }
  // Quarter points tell the in- and out- forms apart where the halves agree.
  EXPECT_NEAR(Easing::EaseInOutSine(0.25f), 0.5f * (1.0f - std::sqrt(0.5f)), 1e-6f);
  // The same value as 1 - cos(pi / 8), written as a sine: cos(x) = sin(pi / 2 - x).
  EXPECT_NEAR(Easing::EaseInSine(0.25f), 1.0f - std::sin(0.375f * 3.14159265f), 1e-6f);
}

TEST(EasingTest, InCircJustPastOneStaysFinite) {
  // Just past 1 the term 1 - t * t is negative and its square root would be NaN. It has to be held
  // at 0, which gives exactly 1.
  EXPECT_EQ(Easing::EaseInCirc(1.0000001f), 1.0f);
}

}  // namespace
}  // namespace kolvex

#include "engine/application.h"
#include "engine/game_object.h"

namespace kolvex {
namespace {

TEST(MathUtilLayerTest, SetLayerRecursivelyReachesHiddenDescendants) {
  engine::Application app;
  auto& root = engine::GameObject::Create("car");
  auto& body = engine::GameObject::Create("body", root.transform());
  auto& hidden = engine::GameObject::Create("wing", body.transform());
  // Switched off and two levels down, so a walk over active objects or direct children alone would
  // miss it.
  hidden.SetActive(false);
  MathUtil::SetLayerRecursively(root, 9);
  EXPECT_EQ(root.layer(), 9);
  EXPECT_EQ(body.layer(), 9);
  EXPECT_EQ(hidden.layer(), 9);
}

}  // namespace
}  // namespace kolvex
