#pragma once
// The exhaust flames (resources/tuning/ExhaustFires.json): the flame material, how many variants
// each set has, where the flames sit on the car, and the small and big sets with their alpha
// curves and flash lights.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/animation_curve.h"
#include "engine/math.h"

namespace kolvex {

struct ExhaustFiresTuning {
  std::string material;
  int variants = 1;
  engine::Vector3 position = engine::kZero;
  struct Set {
    float duration = 0.3f;
    engine::AnimationCurve alphaPower;
    struct Light {
      engine::Vector3 position = engine::kZero;
      engine::AnimationCurve intensity;
    };
    std::vector<Light> lights;
  } small, big;

  // Throws engine::TuningError naming the file and field of a bad record.
  static ExhaustFiresTuning Load(const std::filesystem::path& fileOrName = "ExhaustFires");
};

}  // namespace kolvex
