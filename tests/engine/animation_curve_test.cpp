/*
 * Checks how a curve of keys gives a value for a time, and how such curves are built, edited and
 * read from JSON. The evaluation tests start with hand-computed points on one or two keys, then
 * cover clamping, steps and jumps, and finally compare a curve of eight keys with a separate
 * linear interpolation. The JSON tests rely on curve equality, which compares keys, so different
 * spellings of a curve must end up as the same sorted keys. Keys are written as time, value,
 * in-tangent, out-tangent throughout.
 */
#include "engine/animation_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace {

using nlohmann::json;
// As a tangent, an infinity marks a step: the segment holds its first value instead of being
// interpolated.
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(AnimationCurveTest, EmptyAndSingleKeyCurves) {
  // A curve without keys evaluates to 0 and does not throw.
  AnimationCurve empty;
  EXPECT_EQ(empty.Evaluate(0.5f), 0.0f);
  EXPECT_EQ(empty.length(), 0);
  // The slopes 3 and -3 have no effect: with a single key there is no segment to bend, so its
  // value 7 holds at any time.
  AnimationCurve one({{2.0f, 7.0f, 3.0f, -3.0f}});
  for (float t : {-100.0f, 2.0f, 2.5f, 100.0f}) EXPECT_EQ(one.Evaluate(t), 7.0f) << t;
}

TEST(AnimationCurveTest, HermiteUsesTangentsAsSlopesOverTheSegment) {
  // Flat tangents: the smooth-step shape.
  AnimationCurve flat({{0, 0, 0, 0}, {1, 1, 0, 0}});
  EXPECT_NEAR(flat.Evaluate(0.5f), 0.5f, 1e-6f);
  // With flat tangents the segment is 3t^2 - 2t^3, here 0.1875 - 0.03125 = 0.15625. A straight
  // line would give 0.25, so this point tells the two apart.
  EXPECT_NEAR(flat.Evaluate(0.25f), 0.15625f, 1e-6f);
  // Tangents are dv/dt, so over a 2 s segment they weigh twice: at the middle
  // h10 * span * out + h11 * span * in = 0.125 * 2 * 2 + (-0.125) * 2 * (-1) = 0.75, plus 2.
  AnimationCurve sloped({{0, 0, 0, 2}, {2, 4, -1, 0}});
  EXPECT_NEAR(sloped.Evaluate(1.0f), 2.75f, 1e-5f);
  // Slope at the start of the segment is the out-tangent.
  EXPECT_NEAR((sloped.Evaluate(1e-3f) - sloped.Evaluate(0.0f)) / 1e-3f, 2.0f, 1e-2f);
}

TEST(AnimationCurveTest, ClampsToTheEndValuesOutsideTheKeys) {
  AnimationCurve curve = AnimationCurve::Linear(1, 10, 3, 20);
  EXPECT_EQ(curve.Evaluate(-5.0f), 10.0f);
  EXPECT_EQ(curve.Evaluate(1.0f), 10.0f);
  EXPECT_EQ(curve.Evaluate(3.0f), 20.0f);
  EXPECT_EQ(curve.Evaluate(1e9f), 20.0f);
  // A quarter of the way from 1 to 3, so 10 + 0.25 * 10 = 12.5.
  EXPECT_NEAR(curve.Evaluate(1.5f), 12.5f, 1e-5f);
  // NaN compares false with any key time, so a search by comparisons alone could end anywhere. The
  // rule is that it gives the first key's value.
  EXPECT_EQ(curve.Evaluate(std::numeric_limits<float>::quiet_NaN()), 10.0f);
}

TEST(AnimationCurveTest, InfiniteTangentHoldsTheValueUntilTheNextKey) {
  AnimationCurve outStep({{0, 1, 0, kInf}, {1, 5, 0, 0}, {2, 3, 0, 0}});
  EXPECT_EQ(outStep.Evaluate(0.5f), 1.0f);
  EXPECT_EQ(outStep.Evaluate(0.999f), 1.0f);
  // The step ends exactly at the next key's time, where that key's value takes over.
  EXPECT_EQ(outStep.Evaluate(1.0f), 5.0f);
  EXPECT_NEAR(outStep.Evaluate(1.5f), 4.0f, 1e-5f);  // the next segment is smooth again
  // An infinite in-tangent on the later key makes the same step as an infinite out-tangent on the
  // earlier one, and the negative sign does not change that: 1 is held until time 1.
  AnimationCurve inStep({{0, 1, 0, 0}, {1, 5, -kInf, 0}});
  EXPECT_EQ(inStep.Evaluate(0.7f), 1.0f);
  EXPECT_EQ(inStep.Evaluate(1.0f), 5.0f);
}

TEST(AnimationCurveTest, FindsTheRightSegmentAmongManyKeys) {
  // A piecewise-linear curve (tangents equal to each segment's slope) is reproduced exactly by the
  // Hermite segments, so any wrong segment choice shows.
  const std::vector<std::pair<float, float>> points{{-1, 3},  {0, 0},  {0.5f, 2}, {2, 2},
                                                    {2.1f, -4}, {3, 1}, {7, 0},    {8, 9}};
  AnimationCurve curve;
  for (size_t i = 0; i < points.size(); ++i) {
    // The tangents on the two sides of a key differ. At the key (0, 0) the in-tangent is (0 - 3) /
    // (0 + 1) = -3 and the out-tangent (2 - 0) / (0.5 - 0) = 4. The first key has no segment
    // before it and the last none after it, so those sides get 0.
    float in = i > 0 ? (points[i].second - points[i - 1].second) / (points[i].first - points[i - 1].first) : 0;
    float out = i + 1 < points.size()
                    ? (points[i + 1].second - points[i].second) / (points[i + 1].first - points[i].first)
                    : 0;
    curve.AddKey({points[i].first, points[i].second, in, out});
  }
  ASSERT_EQ(curve.length(), 8);
  for (float t = -1.0f; t <= 8.0f; t += 0.01f) {
    // Finds the segment by a plain scan, independent of the curve's own search. The bound i + 2
    // keeps i at the last segment at most, so points[i + 1] below exists even at t = 8.
    size_t i = 0;
    while (i + 2 < points.size() && t >= points[i + 1].first) ++i;
    const auto [t0, v0] = points[i];
    const auto [t1, v1] = points[i + 1];
    const float expected = v0 + (v1 - v0) * std::clamp((t - t0) / (t1 - t0), 0.0f, 1.0f);
    // The segment from 2 to 2.1 falls by 6, a slope of -60, which magnifies rounding in t; hence a
    // wider tolerance than in the other tests.
    EXPECT_NEAR(curve.Evaluate(t), expected, 2e-4f) << "t = " << t;
  }
}

TEST(AnimationCurveTest, AddKeyKeepsTimeOrder) {
  AnimationCurve curve;
  // AddKey returns the index at which the key landed. Time 0 goes in front of 2 and gets 0, time 1
  // goes between them and gets 1, and time 5 goes last and gets 3.
  EXPECT_EQ(curve.AddKey(2, 20), 0);
  EXPECT_EQ(curve.AddKey(0, 0), 0);
  EXPECT_EQ(curve.AddKey(1, 10), 1);
  EXPECT_EQ(curve.AddKey(5, 50), 3);
  ASSERT_EQ(curve.length(), 4);
  for (int i = 1; i < curve.length(); ++i) EXPECT_LT(curve.keys()[i - 1].time, curve.keys()[i].time);
  curve.RemoveKey(0);
  EXPECT_EQ(curve.keys().front().time, 1.0f);
  // Three keys are left after the removal, so index 3 is just past the end.
  EXPECT_THROW(curve.RemoveKey(3), std::out_of_range);
}

TEST(AnimationCurveTest, KeysAtTheSameTimeMakeAJump) {
  // Of two keys at time 1, the first ends the segment before it and the second starts the one
  // after. At exactly 1 the second wins, giving 5.
  AnimationCurve curve({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 5, 0, 0}, {2, 5, 0, 0}});
  EXPECT_EQ(curve.Evaluate(0.999f), 0.0f);
  EXPECT_EQ(curve.Evaluate(1.0f), 5.0f);
  EXPECT_EQ(curve.Evaluate(1.5f), 5.0f);
}

TEST(AnimationCurveTest, Factories) {
  AnimationCurve linear = AnimationCurve::Linear(0, 0, 1, 2);
  for (float t : {0.1f, 0.5f, 0.9f}) EXPECT_NEAR(linear.Evaluate(t), 2 * t, 1e-5f);
  AnimationCurve constant = AnimationCurve::Constant(0, 1, 3);
  for (float t : {-1.0f, 0.3f, 2.0f}) EXPECT_EQ(constant.Evaluate(t), 3.0f);
  AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 2, 10);
  EXPECT_NEAR(ease.Evaluate(1.0f), 5.0f, 1e-5f);
  // At a hundredth of the way the eased value is about 10 * 3 * 0.01^2 = 0.003, whereas a straight
  // line would already be at 0.1.
  EXPECT_LT(ease.Evaluate(0.02f), 0.01f);        // flat start
  EXPECT_GT(ease.Evaluate(1.98f), 10.0f - 0.01f);  // flat end
}

// ---------------------------------------------------------------------------------------------
// JSON

TEST(AnimationCurveJsonTest, ReadsEveryKeyForm) {
  // Tangents left out of a key object read as 0, and keys are sorted by time, so each form below
  // must equal this curve.
  const AnimationCurve expected({{0, 0, 0, 1}, {1, 1, 1, 0}});
  const std::vector<std::string> forms{
      R"({"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 1},
                   {"time": 1, "value": 1, "inTangent": 1, "outTangent": 0}]})",
      R"([{"time": 0, "value": 0, "outTangent": 1}, {"time": 1, "value": 1, "inTangent": 1}])",
      R"([[0, 0, 0, 1], [1, 1, 1, 0]])",
      R"([[1, 1, 1, 0], {"time": 0, "value": 0, "outTangent": 1}])",  // unsorted, mixed
  };
  for (const std::string& text : forms) {
    SCOPED_TRACE(text);
    EXPECT_EQ(json::parse(text).get<AnimationCurve>(), expected);
  }
  AnimationCurve pairs = json::parse("[[0, 2], [4, 6]]").get<AnimationCurve>();
  ASSERT_EQ(pairs.length(), 2);
  // A pair of numbers gets flat tangents, not the slope towards its neighbour.
  EXPECT_EQ(pairs.keys()[1], (Keyframe{4, 6, 0, 0}));
}

TEST(AnimationCurveJsonTest, InfiniteTangentsAsText) {
  // JSON has no number for infinity, so a step's tangent is written as text, in the array form as
  // well as the object form.
  AnimationCurve curve =
      json::parse(R"([[0, 1, 0, "Infinity"], {"time": 1, "value": 2, "inTangent": "-Infinity"}])")
          .get<AnimationCurve>();
  EXPECT_EQ(curve.keys()[0].outTangent, kInf);
  EXPECT_EQ(curve.keys()[1].inTangent, -kInf);
  EXPECT_EQ(curve.Evaluate(0.5f), 1.0f);
}

TEST(AnimationCurveJsonTest, RoundTripKeepsKeysIncludingSteps) {
  // The finite numbers are exact binary fractions, and the infinite tangents have to be written as
  // text, since the library dumps an infinite number as null.
  const AnimationCurve curve({{-1, 3, 0.5f, kInf}, {0.25f, -2, -kInf, 1.5f}, {9, 0.125f, 2, 0}});
  json j = curve;
  EXPECT_TRUE(j.is_object());
  const std::string text = j.dump();
  EXPECT_EQ(json::parse(text).get<AnimationCurve>(), curve);
}

TEST(AnimationCurveJsonTest, MalformedCurvesThrowWithTheReason) {
  struct Case {
    std::string text;
    std::string reason;
  };
  // Each reason names the key's index and, where one is at fault, the field. 1e40 is a valid
  // double but beyond the range of float, so it must be refused instead of turning into infinity.
  const std::vector<Case> cases{
      {"42", "expected an array of keys"},
      {R"("curve")", "expected an array of keys"},
      {"{}", "\"keys\""},
      {R"({"keys": 5})", "\"keys\" must be an array"},
      {"[[0]]", "key 0 must be [time, value]"},
      {"[[0, 1], [0, 1, 2]]", "key 1 must be [time, value]"},
      {R"([{"value": 1}])", "key 0 has no \"time\""},
      {R"([{"time": 1}])", "key 0 has no \"value\""},
      {R"([{"time": "a", "value": 1}])", "key 0 time must be a number"},
      {R"([[0, 1], {"time": 0, "value": null}])", "key 1 value must be a number"},
      {"[true]", "key 0 must be an object or an array"},
      {R"([[0, 1, "up", 0]])", "key 0 inTangent must be a number, \"Infinity\""},
      {R"([[1e40, 0]])", "key 0 time is out of range"},
      {R"([[0, 0, 0, false]])", "key 0 outTangent must be a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      (void)json::parse(c.text).get<AnimationCurve>();
      // Reached only if the load did not throw. An exception of another type passes the catch
      // below and fails the test as well.
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("animation curve"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(AnimationCurveJsonTest, FailedLoadLeavesTheCurveAsItWas) {
  AnimationCurve curve = AnimationCurve::Linear(0, 0, 1, 1);
  const AnimationCurve before = curve;
  // The first key is good and only the second is bad, so a reader that filled the curve as it went
  // would leave it half changed.
  EXPECT_THROW(from_json(json::parse("[[0, 1], [2]]"), curve), std::invalid_argument);
  EXPECT_EQ(curve, before);
}

}  // namespace
}  // namespace engine
