#pragma once
// Easing curves over t in 0..1, each running from 0 at t = 0 to 1 at t = 1.

#include <algorithm>
#include <cmath>

namespace kolvex {

class Easing {
 public:
  Easing() = delete;

  static float EaseOutQuad(float t) {
    const float d = t - 1.0f;
    return 1.0f - d * d;
  }
  static float EaseOutQuart(float t) {
    const float d = t - 1.0f;
    return 1.0f - d * d * d * d;
  }
  static float EaseInQuart(float t) { return t * t * t * t; }
  static float EaseInSine(float t) { return 1.0f - std::sin((1.0f - t) * kHalfPi); }
  static float EaseOutSine(float t) { return std::sin(t * kHalfPi); }
  static float EaseInOutSine(float t) { return -0.5f * (std::cos(kPi * t) - 1.0f); }
  // Held at 1 past t = 1, where the root would have no value.
  static float EaseInCirc(float t) { return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t)); }

 private:
  static constexpr float kPi = 3.14159265358979323846f;
  static constexpr float kHalfPi = kPi / 2.0f;
};

}  // namespace kolvex
