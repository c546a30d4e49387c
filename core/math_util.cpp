#include "core/math_util.h"

#include "engine/game_object.h"

#include <cmath>

namespace kolvex {

namespace {
constexpr float kLargestBound = 1e6f;
}  // namespace

float MathUtil::WrapAngle(float angle, float min, float max) {
  if (!std::isfinite(angle) || !std::isfinite(min) || !std::isfinite(max)) return angle;
  if (std::abs(min) > kLargestBound || std::abs(max) > kLargestBound) return angle;
  // A far-off angle is first brought within one turn of zero (fmod is exact), so the steps below
  // stay few and every one of them changes the value.
  if (std::abs(angle) > kLargestBound) angle = std::fmod(angle, 360.0f);
  while (angle >= max) angle -= 360.0f;
  while (angle < min) angle += 360.0f;
  return angle;
}

engine::Vector3 MathUtil::WrapEuler(const engine::Vector3& angles) {
  return {WrapAngle(angles.x, -180.0f, 180.0f), WrapAngle(angles.y, -180.0f, 180.0f),
          WrapAngle(angles.z, -180.0f, 180.0f)};
}

engine::Vector3 MathUtil::DegreesToRadians(const engine::Vector3& degrees) {
  return degrees * 0.017453292f;
}

void MathUtil::SetLayerRecursively(engine::GameObject& object, int layer) {
  object.SetLayer(layer);
  for (const auto& child : object.children()) {
    if (!child->isDestroyed()) SetLayerRecursively(*child, layer);
  }
}

}  // namespace kolvex
