#pragma once
// The results screen's confetti (resources/tuning/Confetti.json): how the generator releases
// pieces, and how a piece looks and moves.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/math.h"

namespace kolvex {

struct ConfettiTuning {
  bool startRightAway = false;
  int initialConfettiCount = 10;
  int maxConfettiCount = 30;
  int confettiGenerationStepMs = 500;
  bool checkBoundingRect = false;
  bool invertedBoundingRect = false;
  std::string material = "Confetti";
  engine::Vector2 size{18, 10};
  float yAnimationSpeed = 3, zAnimationSpeed = 1;
  float rotationSpeedX = 3, rotationSpeedY = 3;
  float alphaStep = 0.02f, startAlpha = 0, maxAlpha = 1;
  int animationDurationSeconds = 2;
  float zRange = 50;
  // Never empty: white when the file names no colour.
  std::vector<engine::Color> colors;

  // Throws engine::TuningError naming the file and field of a bad record.
  static ConfettiTuning Load(const std::filesystem::path& fileOrName = "Confetti");
};

}  // namespace kolvex
