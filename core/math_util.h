#pragma once
// Angle wrapping, unit conversion and layer setting shared by the car, its replay playback and
// the HUD.

#include "engine/math.h"

namespace engine {
class GameObject;
}

namespace kolvex {

class MathUtil {
 public:
  MathUtil() = delete;

  // Subtracts 360 while angle >= max, then adds 360 while angle < min. Non-finite input, and
  // bounds beyond +-1e6 degrees (where steps of 360 are lost to rounding), give angle unchanged.
  static float WrapAngle(float angle, float min, float max);
  // Each component brought into [-180, 180) by steps of 360.
  static engine::Vector3 WrapEuler(const engine::Vector3& angles);
  // Each component times pi / 180.
  static engine::Vector3 DegreesToRadians(const engine::Vector3& degrees);
  // Sets the layer of the object and of every descendant, shown or hidden.
  static void SetLayerRecursively(engine::GameObject& object, int layer);
};

}  // namespace kolvex
