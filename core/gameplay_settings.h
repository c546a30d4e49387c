#pragma once
// The gameplay tuning record: launch windows, fade distances and alphas, audio limits, display
// and countdown times, thresholds. Values live in resources/tuning/GameplaySettings.json.

#include <filesystem>
#include <string>

#include "engine/animation_curve.h"

namespace kolvex {

struct GameplaySettings {
  float rpmOvershootMax = 0, rpmOvershootMin = 0;
  engine::AnimationCurve rpmOvershoot;
  float rpmUndershootMax = 0, rpmUndershootMin = 0;
  engine::AnimationCurve rpmUndershoot;
  float perfectStartTimeMax = 0, perfectStartTimeMin = 0;
  engine::AnimationCurve perfectStartTime;
  float accelerationMin = 0, accelerationMax = 0;
  float launchRevHoldTime = 0;
  float maxOfftrackTime = 2;
  float maxLifterToWheelDistance = 0;
  float offroadIntroStartDistance = 0, offroadIntroEndDistance = 0;
  float opponentMinDistance = 0, opponentMaxDistance = 0;
  float opponentMinAlpha = 0;
  float opponentInvisibleAlpha = 0;
  float overlapOpponentAlpha = 0;
  float ghostMinDistance = 0, ghostMaxDistance = 0, ghostMaxDistanceToShow = 0;
  float ghostMaxAlpha = 0;
  float opponentIndicatorMinDistance = 0, opponentIndicatorMaxDistance = 0;
  float opponentNameDistanceMin = 0, opponentNameDistanceMax = 0;
  bool opponentNameEnabled = false;
  float carAlphaChangeSpeed = 0;
  float carAlphaFadeSpeed = 0;
  float carAlphaFadeDurationStart = 0;
  float lightMinBlinkSpeed = 0;
  float lightBlinkPeriod = 0;
  float audioMaxDistance = 0;
  float maxMasterVolume = 0;
  float carAudioChangeSpeed = 0;
  float audioFadeDistancePercentage = 0;
  float minAudioHitForce = 0, maxAudioHitForce = 0;
  float minAudioScratchForce = 0;
  float minAudioScratchSpeed = 0, maxAudioScratchSpeed = 0;
  float audioScratchLingerTime = 0;
  float audioScratchFadeInTime = 0, audioScratchFadeOutTime = 0;
  int duelCountdownTime = 0;
  float stoppageTime = 0;
  float timeDisplayTime = 0;
  float raceLingerTime = 0;
  float reactionTimeDisplayTime = 0;
  float goodStartDisplayTime = 0;
  float raceNoDisplayTime = 0;
  float tipsPresentationMinTime = 0;
  bool uploadReplays = true;
  bool keepAllReplays = false;
  bool enableGhostForServer = false;
  int interstitialAdPeriod = 0;
  bool advertisementTestMode = false;
  float exhaustFireMinRevs = 0, exhaustFireBigRevs = 0;
  float finishBrakingFinalSpeed = 0;
  int lowLevelRam = 2048;
  std::string tutorialTrackNumber = "051";
  bool showSteeringFlow = false;

  // The record of resources/tuning/GameplaySettings.json, loaded once.
  static const GameplaySettings& Get();
  static GameplaySettings Load(const std::filesystem::path& fileOrName = "GameplaySettings");

  // Launch windows for a car of the given `acceleration` stat: the allowed rev excess and
  // shortfall (rpm) and the half-width of the perfect-start window (s).
  float GetRpmOvershoot(float acceleration) const;
  float GetRpmUndershoot(float acceleration) const;
  float GetPerfectStartTime(float acceleration) const;
  float GetGreatStartTime(float acceleration) const { return 2 * GetPerfectStartTime(acceleration); }
  // The good-start window, which the tutorial uses.
  float GetTutorialPerfectStartTime(float acceleration) const {
    return 3 * GetPerfectStartTime(acceleration);
  }
  bool UploadReplays() const { return true; }
};

// The start-quality banner's text for a reaction time (s) against the perfect-start window:
// "Perfect start", "Great start", "Good start", else "Early start" (negative) or "Late start".
std::string StartGradeText(float reactionTime, float perfectStartTime);

struct TechnicalSettings {
  int replaySamplesPerSecond = 0;

  static const TechnicalSettings& Get();
  static TechnicalSettings Load(const std::filesystem::path& fileOrName = "TechnicalSettings");
};

// A render-scale asset of the render pipeline.
struct RenderPipelineAsset {
  std::string name;
  float renderScale = 1;
};

struct RenderPipelineSettings {
  RenderPipelineAsset resolutionFullAsset, resolutionHalfAsset, resolutionThreeQuartersAsset;
  RenderPipelineAsset resolutionFullShowroomAsset, resolutionHalfShowroomAsset,
      resolutionThreeQuartersShowroomAsset;

  static const RenderPipelineSettings& Get();
  static RenderPipelineSettings Load(const std::filesystem::path& fileOrName = "RenderPipelineSettings");
};

}  // namespace kolvex
