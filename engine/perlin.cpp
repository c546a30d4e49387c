#include "engine/perlin.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

// Ken Perlin's reference permutation of 0..255.
constexpr std::array<uint8_t, 256> kPermutation{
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

// The permutation twice over, so the nested lookups p[p[x] + y + 1] need no wrap.
constexpr std::array<uint8_t, 512> MakeTable() {
  std::array<uint8_t, 512> table{};
  for (int i = 0; i < 512; ++i) table[i] = kPermutation[i & 255];
  return table;
}
constexpr std::array<uint8_t, 512> kP = MakeTable();

inline float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

inline float LerpF(float t, float a, float b) { return a + t * (b - a); }

// The improved noise's twelve edge gradients (plus four repeats) in the plane z = 0, as the
// factors of x and y for each hash & 15. Multiplying by +-1 or 0 and adding is exact, so this
// gives the same values as choosing and negating the coordinates.
struct GradientFactors {
  float x, y;
};
constexpr std::array<GradientFactors, 16> MakeGradients() {
  std::array<GradientFactors, 16> g{};
  for (int h = 0; h < 16; ++h) {
    // The first coordinate is x below 8, y from 8 on; the second is y below 4, x at 12 and 14,
    // and none (z = 0) otherwise. Bit 0 negates the first, bit 1 the second.
    const float first = (h & 1) ? -1.0f : 1.0f;
    const float second = h < 4 || h == 12 || h == 14 ? ((h & 2) ? -1.0f : 1.0f) : 0.0f;
    g[h] = h < 8 ? GradientFactors{first, second} : GradientFactors{second, first};
  }
  return g;
}
constexpr std::array<GradientFactors, 16> kGradients = MakeGradients();

inline float Gradient(int hash, float x, float y) {
  const GradientFactors& g = kGradients[hash & 15];
  return g.x * x + g.y * y;
}

// The lattice cell of a whole-numbered coordinate, modulo 256. Beyond 2^31 in size every float is
// a multiple of 256, so the cell is 0 there; below, the integer's low byte is the residue (two's
// complement keeps it right for negative values).
inline int Cell(float floored) {
  return std::abs(floored) < 2147483648.0f ? static_cast<int>(static_cast<int64_t>(floored) & 255) : 0;
}

}  // namespace

float PerlinNoise(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const int X = Cell(fx);
  const int Y = Cell(fy);
  x -= fx;
  y -= fy;
  const float u = Fade(x);
  const float v = Fade(y);
  // The hashing of the three-dimensional noise in its plane z = 0, so the values are that noise's.
  const int a = kP[X] + Y;
  const int b = kP[X + 1] + Y;
  const int aa = kP[kP[a]], ab = kP[kP[a + 1]], ba = kP[kP[b]], bb = kP[kP[b + 1]];
  const float n = LerpF(v, LerpF(u, Gradient(aa, x, y), Gradient(ba, x - 1.0f, y)),
                        LerpF(u, Gradient(ab, x, y - 1.0f), Gradient(bb, x - 1.0f, y - 1.0f)));
  // n lies within about -1..1.
  return 0.5f * (n + 1.0f);
}

}  // namespace engine
