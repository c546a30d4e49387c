#pragma once
// The car's sounds (resources/tuning/CarAudio.json): the engine-sound synthesizer's settings,
// the mixer groups of the player's and the opponent's car, and the clips (with the surfaces they
// play on) of the exhaust, skids, dirt, scrapes and impacts.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/animation_curve.h"

namespace kolvex {

struct CarAudioTuning {
  float soundMaxRpm = 7000;
  float masterVolume = 1;
  float pitchMultiplier = 1;
  int cylinders = 4;
  std::string playerGroup = "Cars/Player";
  std::string opponentGroup = "Cars/Opponent";
  std::vector<std::string> exhaustSingle, exhaustMultiple;
  engine::AnimationCurve engineSoundVolume;
  struct Skid {
    std::string clip;
    std::vector<std::string> surfaces;
    engine::AnimationCurve skidVolumeForSideslip;
  } skid, dirtSkid;
  std::string dirtClip;
  float dirtMaxSpeed = 30;
  std::vector<std::string> dirtSurfaces;
  std::string scratchClip;
  std::vector<std::string> hitObstacle, hitGround;

  // Throws engine::TuningError naming the file and field of a bad record.
  static CarAudioTuning Load(const std::filesystem::path& fileOrName = "CarAudio");
};

}  // namespace kolvex
