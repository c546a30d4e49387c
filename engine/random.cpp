#include "engine/random.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace engine {

namespace {

uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr uint32_t RotateLeft(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

bool IsZero(const Random::State& state) {
  return std::all_of(state.s.begin(), state.s.end(), [](uint32_t v) { return v == 0; });
}

}  // namespace

Random& Random::Global() {
  static Random global(static_cast<uint64_t>(
      std::chrono::system_clock::now().time_since_epoch().count()));
  return global;
}

void Random::InitState(uint64_t seed) {
  uint64_t x = seed;
  uint64_t a = SplitMix64(x);
  uint64_t b = SplitMix64(x);
  state_.s = {uint32_t(a), uint32_t(a >> 32), uint32_t(b), uint32_t(b >> 32)};
  if (IsZero(state_)) state_.s[0] = 1;
}

void Random::SetState(const State& state) {
  if (IsZero(state)) {
    InitState(0);
    return;
  }
  state_ = state;
}

uint32_t Random::NextUInt() {
  auto& s = state_.s;
  const uint32_t result = RotateLeft(s[1] * 5, 7) * 9;
  const uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = RotateLeft(s[3], 11);
  return result;
}

float Random::value() {
  // 24 random bits: every value is exact in a float, and 2^24 - 1 maps to exactly 1.
  return static_cast<float>(NextUInt() >> 8) / 16777215.0f;
}

float Random::Range(float min, float max) {
  const float v = min + (max - min) * value();
  // Rounding must not step outside the bounds.
  return Clamp(v, std::min(min, max), std::max(min, max));
}

int Random::Range(int min, int max) {
  if (min >= max) return min;
  const uint32_t range = static_cast<uint32_t>(int64_t(max) - int64_t(min));
  // Lemire's multiply-and-reject: unbiased, usually without a division.
  uint64_t m = uint64_t(NextUInt()) * range;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < range) {
    const uint32_t threshold = (0u - range) % range;
    while (low < threshold) {
      m = uint64_t(NextUInt()) * range;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int>(int64_t(min) + int64_t(m >> 32));
}

Vector2 Random::insideUnitCircle() {
  for (;;) {
    Vector2 p(value() * 2.0f - 1.0f, value() * 2.0f - 1.0f);
    if (SqrMagnitude(p) <= 1.0f) return p;
  }
}

Vector3 Random::insideUnitSphere() {
  for (;;) {
    Vector3 p(value() * 2.0f - 1.0f, value() * 2.0f - 1.0f, value() * 2.0f - 1.0f);
    if (SqrMagnitude(p) <= 1.0f) return p;
  }
}

Vector3 Random::onUnitSphere() {
  // A uniform point in the ball, pushed out to the surface; points too near the centre to give an
  // exact direction are drawn again.
  for (;;) {
    Vector3 p = insideUnitSphere();
    float sqr = SqrMagnitude(p);
    if (sqr > 1e-4f) return p / std::sqrt(sqr);
  }
}

Quaternion Random::rotation() {
  // Unit quaternions uniform on the 3-sphere are uniform rotations.
  for (;;) {
    Quaternion q(value() * 2.0f - 1.0f, value() * 2.0f - 1.0f, value() * 2.0f - 1.0f,
                 value() * 2.0f - 1.0f);
    float sqr = glm::dot(q, q);
    if (sqr <= 1.0f && sqr > 1e-4f) return q / std::sqrt(sqr);
  }
}

}  // namespace engine
