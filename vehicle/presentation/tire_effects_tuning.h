#pragma once
// The tyres' marks and particles (resources/tuning/TireEffects.json): which surface takes skid
// marks and how many are kept, when a wheel marks and smokes, and one particle emitter per
// surface.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/animation_curve.h"

namespace kolvex {

struct TireEffectsTuning {
  std::string asphalt = "Asphalt";
  int maxMarks = 2048;
  engine::AnimationCurve skidMarkAlphaForSideslip;
  float minSpeed = 5;
  float minSlip = 0.3f;
  engine::AnimationCurve tireTempPerSlip;
  struct Emitter {
    std::string surface;
    bool solid = false;
    float speedRatio = 0.5f;
    float rate = 1;
    float startLifetime = 1;
    float startSize = 1;
  };
  std::vector<Emitter> emitters;
  float sparksLifetime = 1;

  // Throws engine::TuningError naming the file and field of a bad record.
  static TireEffectsTuning Load(const std::filesystem::path& fileOrName = "TireEffects");
};

}  // namespace kolvex
