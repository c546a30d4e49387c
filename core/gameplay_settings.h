#pragma once
// The gameplay tuning record: launch windows, fade distances and alphas, audio limits, display
// and countdown times, thresholds. Values live in resources/tuning/GameplaySettings.json.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/animation_curve.h"

namespace kolvex {

struct GameplaySettings {
  // Every field is required in GameplaySettings.json except the three with a value below, whose
  // value here is their one default (the file leaves them out). A record made in code starts at
  // zero. Units and meanings: docs/tuning.md ("GameplaySettings"). Declaration order is the
  // file's order.

  // Launch windows (rpm, s) over the car's `acceleration` stat.
  float rpmOvershootMax{}, rpmOvershootMin{};
  engine::AnimationCurve rpmOvershoot;
  float rpmUndershootMax{}, rpmUndershootMin{};
  engine::AnimationCurve rpmUndershoot;
  float perfectStartTimeMax{}, perfectStartTimeMin{};
  engine::AnimationCurve perfectStartTime;
  float accelerationMin{}, accelerationMax{};
  float launchRevHoldTime{};
  // Off track, lifters, tilt rig (s, m).
  float maxOfftrackTime = 2;
  float maxLifterToWheelDistance{};
  float offroadIntroStartDistance{}, offroadIntroEndDistance{};
  // Opponent and ghost car visibility (m, alpha 0..1, per s).
  float opponentMinDistance{}, opponentMaxDistance{};
  float opponentMinAlpha{};
  float opponentInvisibleAlpha{};
  float overlapOpponentAlpha{};
  float ghostMinDistance{}, ghostMaxDistance{}, ghostMaxDistanceToShow{};
  float ghostMaxAlpha{};
  float opponentIndicatorMinDistance{}, opponentIndicatorMaxDistance{};
  float opponentNameDistanceMin{}, opponentNameDistanceMax{};
  bool opponentNameEnabled{};
  float carAlphaChangeSpeed{};
  float carAlphaFadeSpeed{};
  float carAlphaFadeDurationStart{};
  // Brake lights (m/s, s).
  float lightMinBlinkSpeed{};
  float lightBlinkPeriod{};
  // Car audio (m, volume 0..1, per s, N, m/s, s).
  float audioMaxDistance{};
  float maxMasterVolume{};
  float carAudioChangeSpeed{};
  float audioFadeDistancePercentage{};
  float minAudioHitForce{}, maxAudioHitForce{};
  float minAudioScratchForce{};
  float minAudioScratchSpeed{}, maxAudioScratchSpeed{};
  float audioScratchLingerTime{};
  float audioScratchFadeInTime{}, audioScratchFadeOutTime{};
  // Duel and race timings (s).
  int duelCountdownTime{};
  float stoppageTime{};
  float timeDisplayTime{};
  float raceLingerTime{};
  float reactionTimeDisplayTime{};
  float goodStartDisplayTime{};
  float raceNoDisplayTime{};
  float tipsPresentationMinTime{};
  // Replays, adverts.
  bool uploadReplays{};
  bool keepAllReplays{};
  bool enableGhostForServer{};
  int interstitialAdPeriod{};
  bool advertisementTestMode{};
  // Exhaust flames (rpm), finish braking (m/s).
  float exhaustFireMinRevs{}, exhaustFireBigRevs{};
  float finishBrakingFinalSpeed{};
  // Device and tutorial.
  int lowLevelRam = 2048;  // MB
  std::string tutorialTrackNumber = "051";
  bool showSteeringFlow{};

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
  // Replays are always uploaded; the field `uploadReplays` is not read.
  bool UploadReplays() const { return true; }
  // Whether a track key is the tutorial track's, which ships with the game: a plain prefix test
  // ("051" and "051_Canyon"; with a tutorial number of "1", "10" to "19" too), the one test the
  // loading screen, the menu's size check and the tour download share.
  bool IsTutorialTrack(std::string_view key) const {
    return key.substr(0, tutorialTrackNumber.size()) == tutorialTrackNumber;
  }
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
