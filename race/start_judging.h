#pragma once
// Builds the start ritual's pieces for a track scene: the start-light gantry near the start and
// the two start banners on the HUD canvas, with their colours, curves and durations from
// resources/tuning/StartJudging.json.

#include <filesystem>

#include "engine/animation_curve.h"
#include "engine/color.h"
#include "engine/math.h"
#include "race/good_start.h"
#include "race/reaction_time.h"
#include "race/semafor_lights.h"

namespace engine {
class RectTransform;
}

namespace kolvex {

struct StartJudgingTuning {
  // The gantry.
  float lightsRange = 6;
  float lightsStep = 1;
  std::string gantryMesh = "SemaforGantry";
  std::string lightsShader = "Shader Graphs/SemaforLights";
  // Where the gantry stands relative to the pose it is placed by (that pose's frame).
  engine::Vector3 gantryOffset{0, 0, 10};
  // The grade banner.
  engine::Color goodColor = engine::Color::green;
  engine::Color greatColor = engine::Color::green;
  engine::Color perfectColor = engine::Color::green;
  engine::Color badColor = engine::Color::red;
  engine::Color goodOutlineColor = engine::Color::white;
  engine::Color badOutlineColor = engine::Color::black;
  engine::AnimationCurve goodStartCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  float goodStartAnimationDuration = 0.5f;
  // The reaction-time banner.
  engine::AnimationCurve reactionTimeCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  float reactionTimeAnimationDuration = 0.5f;
  // Banner layout on the canvas (anchored positions y and sizes).
  float goodStartY = 200;
  float reactionTimeY = 120;
  engine::Vector2 bannerSize{600, 70};
  // The banner texts' font size (canvas units).
  int textSize = 40;

  // The record of resources/tuning/StartJudging.json, loaded once.
  static const StartJudgingTuning& Get();
  // Throws engine::TuningError naming the file and field for bad input.
  static StartJudgingTuning Load(const std::filesystem::path& fileOrName = "StartJudging");
};

// The gantry object "Semafor" with a MeshRenderer of four materials (the fourth the lights)
// and its SemaforLights, placed by `gantryOffset` from the pose.
SemaforLights& CreateStartLights(const engine::Vector3& position, const engine::Quaternion& rotation,
                                 const StartJudgingTuning& tuning = StartJudgingTuning::Get());

struct StartBanners {
  GoodStart* goodStart = nullptr;
  banner::ReactionTime* reactionTime = nullptr;
};

// The two banners, each a text over a background image, hidden until shown.
StartBanners CreateStartBanners(engine::RectTransform& canvas,
                                const StartJudgingTuning& tuning = StartJudgingTuning::Get());

}  // namespace kolvex
