#include "engine/perlin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

TEST(PerlinNoiseTest, IsOneHalfOnTheLattice) {
  for (int x = -5; x <= 5; ++x) {
    for (int y = -300; y <= 300; y += 37) EXPECT_EQ(PerlinNoise(float(x), float(y)), 0.5f);
  }
}

TEST(PerlinNoiseTest, MatchesTheReferenceImprovedNoise) {
  // Values of the reference three-dimensional improved noise at z = 0, mapped by (n + 1) / 2,
  // computed in double precision independently of this code.
  struct Case {
    float x, y;
    double expected;
  };
  for (const Case& c : {Case{0.5f, 0.5f, 0.375}, Case{1.25f, 3.75f, 0.39552116394},
                        Case{-2.3f, 7.1f, 0.41170978064}, Case{10.6f, -4.4f, 0.32015363072},
                        Case{123.456f, 78.9f, 0.39349152349}}) {
    EXPECT_NEAR(PerlinNoise(c.x, c.y), c.expected, 2e-5) << c.x << ", " << c.y;
  }
}

TEST(PerlinNoiseTest, SmoothBoundedAndRepeatingEvery256) {
  float lowest = 1, highest = 0;
  for (int i = 0; i < 20000; ++i) {
    const float x = i * 0.0137f - 100.0f;
    const float y = i * 0.0071f + 3.3f;
    const float n = PerlinNoise(x, y);
    lowest = std::min(lowest, n);
    highest = std::max(highest, n);
    EXPECT_LT(std::abs(PerlinNoise(x + 1e-3f, y) - n), 1e-2f);
    EXPECT_NEAR(PerlinNoise(x + 256.0f, y), n, 1e-4f);
  }
  EXPECT_GE(lowest, 0.0f);
  EXPECT_LE(highest, 1.0f);
  // It spreads over most of the range rather than hugging 0.5.
  EXPECT_LT(lowest, 0.2f);
  EXPECT_GT(highest, 0.8f);
}

TEST(PerlinNoiseTest, ExtremeInputGivesAFiniteValue) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(PerlinNoise(inf, 0), 0.5f);
  EXPECT_EQ(PerlinNoise(0, std::numeric_limits<float>::quiet_NaN()), 0.5f);
  for (float big : {3e9f, -3e9f, 1e30f}) {
    const float n = PerlinNoise(big + 0.5f, 0.5f);
    EXPECT_TRUE(n >= 0.0f && n <= 1.0f) << big;
  }
}

}  // namespace
}  // namespace engine
