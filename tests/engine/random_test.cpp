/*
 * Checks a seeded random generator from raw 32-bit outputs up to floats, integers, vectors and
 * rotations. Most tests build a local generator from a fixed seed, so even the statistical checks
 * give the same result on each run. Each draw advances the generator's state, so comparing two
 * sequences requires the same calls in the same order. The last test reseeds the shared global
 * generator and leaves it advanced.
 */
#include "engine/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <vector>

namespace engine {
namespace {

TEST(RandomTest, SequenceIsFixedForASeed) {
  // The first outputs of xoshiro128** seeded through splitmix64, computed independently; they
  // must never change, or recorded sequences would play out differently.
  Random random(42);
  for (uint32_t expected : {0x69e85a2au, 0xf843fad0u, 0x0105185fu, 0x8a1f1ea6u, 0xa66be2a9u}) {
    EXPECT_EQ(random.NextUInt(), expected);
  }
  Random zero(0);
  EXPECT_EQ(zero.NextUInt(), 0xdec9045du);
}

TEST(RandomTest, SameSeedSameValuesAndStateRestores) {
  Random a(1234), b(1234), c(1235);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const float va = a.value();
    EXPECT_EQ(va, b.value());
    // One differing draw in the hundred is enough, so a chance match between neighbouring seeds
    // does no harm.
    differs |= va != c.value();
  }
  EXPECT_TRUE(differs);

  // Saved after 100 draws, so the replay has to resume mid-sequence rather than from the seed.
  const Random::State saved = a.state();
  std::vector<int> first;
  for (int i = 0; i < 10; ++i) first.push_back(a.Range(0, 1000));
  a.SetState(saved);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Range(0, 1000), first[i]);

  a.InitState(1234);
  Random fresh(1234);
  EXPECT_EQ(a.state(), fresh.state());
}

TEST(RandomTest, AllZeroStateDoesNotStall) {
  Random random(5);
  // An xorshift-type generator maps an all-zero state to itself and would return zero forever, so
  // SetState must not leave it that way.
  random.SetState(Random::State{});
  uint32_t any = 0;
  for (int i = 0; i < 4; ++i) any |= random.NextUInt();
  EXPECT_NE(any, 0u);
}

TEST(RandomTest, FloatRangesIncludeTheirEnds) {
  Random random(9);
  float lowest = 1, highest = 0;
  for (int i = 0; i < 100000; ++i) {
    const float v = random.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    const float r = random.Range(-2.5f, 7.0f);
    ASSERT_GE(r, -2.5f);
    ASSERT_LE(r, 7.0f);
    const float reversed = random.Range(3.0f, 1.0f);
    ASSERT_GE(reversed, 1.0f);
    ASSERT_LE(reversed, 3.0f);
  }
  // About ten of the 100000 draws should fall within 1e-4 of each end.
  EXPECT_LT(lowest, 1e-4f);
  EXPECT_GT(highest, 1.0f - 1e-4f);
  EXPECT_EQ(random.Range(4.0f, 4.0f), 4.0f);
}

TEST(RandomTest, IntRangeExcludesMaxAndIsEven) {
  Random random(77);
  std::array<int, 6> counts{};
  const int draws = 60000;
  for (int i = 0; i < draws; ++i) {
    const int v = random.Range(-2, 4);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 4);
    // Shifts the values -2 to 3 onto indices 0 to 5.
    ++counts[v + 2];
  }
  // Each value is expected 10000 times, give or take 500, over five standard deviations (about
  // 91).
  for (int count : counts) EXPECT_NEAR(count, draws / 6, draws / 6 * 0.05);
  EXPECT_EQ(random.Range(5, 5), 5);
  // Reversed integer bounds yield the first argument, whereas reversed float bounds still span the
  // interval.
  EXPECT_EQ(random.Range(9, 3), 9);
  // The widest range does not overflow: both signs turn up and max itself never does.
  bool negative = false, positive = false;
  for (int i = 0; i < 1000; ++i) {
    const int wide = random.Range(INT_MIN, INT_MAX);
    EXPECT_LT(wide, INT_MAX);
    negative |= wide < 0;
    positive |= wide > 0;
  }
  EXPECT_TRUE(negative && positive);
}

TEST(RandomTest, DirectionsAndRotationsAreUnitAndUnbiased) {
  Random random(3);
  Vector3 sum(0.0f);
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const Vector3 inside = random.insideUnitSphere();
    ASSERT_LE(SqrMagnitude(inside), 1.0f);
    ASSERT_LE(SqrMagnitude(random.insideUnitCircle()), 1.0f);
    const Vector3 on = random.onUnitSphere();
    ASSERT_NEAR(Magnitude(on), 1.0f, 1e-5f);
    sum += on;
    const Quaternion q = random.rotation();
    ASSERT_NEAR(glm::dot(q, q), 1.0f, 1e-5f);
  }
  // Mean of uniform unit vectors: within a few standard errors (1/sqrt(3n) per axis) of zero.
  const Vector3 mean = sum / float(n);
  // With n = 20000 the standard error is about 0.004, so 0.02 allows nearly five.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(mean[i], 0.0f, 0.02f);
}

TEST(RandomTest, GlobalIsDeterministicOnceSeeded) {
  Random::Global().InitState(99);
  const float a = Random::Global().value();
  const int b = Random::Global().Range(0, 100);
  Random::Global().InitState(99);
  EXPECT_EQ(Random::Global().value(), a);
  EXPECT_EQ(Random::Global().Range(0, 100), b);
}

}  // namespace
}  // namespace engine
