/*
 * Checks PerlinNoise against known properties, against values computed elsewhere, and bit for bit
 * against ReferenceNoise, a plain branching form kept here with its own table. The bit comparison
 * is the strictest: both functions run over the same sweeps, so a changed order of float
 * operations or a different cell wrap can fail it even when the result looks right. The tests
 * share no state and can run in any order.
 */
#include "engine/perlin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace engine {
namespace {

TEST(PerlinNoiseTest, IsOneHalfOnTheLattice) {
  for (int x = -5; x <= 5; ++x) {
    // Exact equality holds because both offsets are 0: the fades are 0, so each lerp returns its
    // first corner, whose gradient is 0, and 0.5 * (0 + 1) is 0.5. The y range passes 256 on both
    // sides of zero.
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
    // The tolerance covers float rounding against double values. For the first case n is -0.25,
    // and (-0.25 + 1) / 2 gives 0.375.
    EXPECT_NEAR(PerlinNoise(c.x, c.y), c.expected, 2e-5) << c.x << ", " << c.y;
  }
}

TEST(PerlinNoiseTest, SmoothBoundedAndRepeatingEvery256) {
  // Each starts at the opposite end of the range, so the first samples replace them.
  float lowest = 1, highest = 0;
  for (int i = 0; i < 20000; ++i) {
    const float x = i * 0.0137f - 100.0f;
    const float y = i * 0.0071f + 3.3f;
    const float n = PerlinNoise(x, y);
    lowest = std::min(lowest, n);
    highest = std::max(highest, n);
    EXPECT_LT(std::abs(PerlinNoise(x + 1e-3f, y) - n), 1e-2f);
    // Not exact: adding 256 rounds off low bits of x, which shifts its place in the cell slightly.
    EXPECT_NEAR(PerlinNoise(x + 256.0f, y), n, 1e-4f);
  }
  EXPECT_GE(lowest, 0.0f);
  EXPECT_LE(highest, 1.0f);
  // It spreads over most of the range rather than hugging 0.5.
  EXPECT_LT(lowest, 0.2f);
  EXPECT_GT(highest, 0.8f);
}

// The noise as first written: coordinates chosen and negated by branches, the cell taken with
// fmod. The noise moves the tilt rigs' platforms, so any faster form must give the very same bits.
float ReferenceNoise(float x, float y) {
  static constexpr std::array<int, 256> kPermutation{
      151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,
      103, 30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,
      0,   26,  197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149,
      56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166,
      77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,
      245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187,
      208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186,
      3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212,
      207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213, 119, 248,
      152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
      19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
      242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107,
      49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,
      150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,
      215, 61,  156, 180};
  // The mask wraps sums such as p(X) + Y + 1, which can reach 511, so 256 entries are enough.
  const auto p = [](int i) { return kPermutation[i & 255]; };
  const auto fade = [](float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); };
  const auto lerp = [](float t, float a, float b) { return a + t * (b - a); };
  // The low four hash bits pick a gradient. Terms that would use z are 0 here: hash 5 takes u = gx
  // and v = 0, and its lowest bit negates u, giving -gx.
  const auto grad = [](int hash, float gx, float gy) {
    const int h = hash & 15;
    const float u = h < 8 ? gx : gy;
    const float v = h < 4 ? gy : (h == 12 || h == 14 ? gx : 0.0f);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
  };
  // fmod comes first so that even 1e30 fits the integer cast. The mask then makes negative cells
  // positive: -3 becomes 253.
  const auto cell = [](float f) {
    return static_cast<int>(static_cast<int64_t>(std::fmod(f, 256.0f)) & 255);
  };
  // Must stay ahead of cell(), since casting a NaN to an integer is undefined.
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const int X = cell(fx);
  const int Y = cell(fy);
  x -= fx;
  y -= fy;
  const float u = fade(x);
  const float v = fade(y);
  const int a = p(X) + Y;
  const int b = p(X + 1) + Y;
  // The outer lookup is the z step of the three-dimensional noise, with z = 0 adding nothing to
  // the index.
  const int aa = p(p(a)), ab = p(p(a + 1)), ba = p(p(b)), bb = p(p(b + 1));
  // Blends along x on both y edges, then along y. Regrouping these operations could change the
  // last bits.
  const float n = lerp(v, lerp(u, grad(aa, x, y), grad(ba, x - 1.0f, y)),
                       lerp(u, grad(ab, x, y - 1.0f), grad(bb, x - 1.0f, y - 1.0f)));
  return 0.5f * (n + 1.0f);
}

TEST(PerlinNoiseTest, GivesTheSameBitsAsTheBranchingForm) {
  // Sweeps over each region of coordinates: around the origin and the lattice, negative cells,
  // the wrap at 256, where floats are whole numbers (2^24) and around the int range (2^31).
  struct Sweep {
    const char* what;
    float x0, y0, dx, dy;
  };
  const std::vector<Sweep> sweeps = {
      {"around the origin", -3.0f, -2.0f, 0.0137f, 0.0093f},
      {"on lattice lines", -4.0f, 1.0f, 0.25f, 0.5f},
      {"negative cells", -700.3f, -300.7f, 0.731f, 0.377f},
      {"across the wrap", 250.1f, -260.2f, 0.0571f, 0.0613f},
      // Whole-numbered x sits on a lattice line, where only its cell matters.
      {"whole-numbered floats", 16777216.0f, 0.3f, 3.0f, 0.0511f},
      {"around the int range", 2147480000.0f, -40.3f, 256.0f, 0.0731f},
      {"around the negative int range", -2147480000.0f, 7.6f, -256.0f, 0.0917f},
      {"beyond the int range", 3e9f, 2.2f, 1e6f, 0.0331f},
      {"far beyond the int range", -1e30f, -5.1f, 1e25f, 0.0471f},
  };
  for (const Sweep& s : sweeps) {
    SCOPED_TRACE(s.what);
    for (int i = 0; i < 2000; ++i) {
      const float x = s.x0 + s.dx * static_cast<float>(i);
      // y restarts every 97 steps, so it stays near y0 while x runs on; the int range sweep passes
      // 2^31 after about 14 steps.
      const float y = s.y0 + s.dy * static_cast<float>(i % 97);
      ASSERT_EQ(PerlinNoise(x, y), ReferenceNoise(x, y)) << x << ", " << y;
    }
  }
}

TEST(PerlinNoiseTest, ExtremeInputGivesAFiniteValue) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(PerlinNoise(inf, 0), 0.5f);
  EXPECT_EQ(PerlinNoise(0, std::numeric_limits<float>::quiet_NaN()), 0.5f);
  for (float big : {3e9f, -3e9f, 1e30f}) {
    // At 3e9 neighbouring floats are 256 apart, so the added 0.5 is lost and x stays whole.
    const float n = PerlinNoise(big + 0.5f, 0.5f);
    // Both comparisons are false for NaN, so this rejects NaN as well as values out of range.
    EXPECT_TRUE(n >= 0.0f && n <= 1.0f) << big;
  }
}

}  // namespace
}  // namespace engine
